// Test support for the FAT parameter checks: the user's answers as a test scripts them.
#pragma once

#include <deque>
#include <functional>
#include <vector>

#include "app/dialogs/fat_params.h"

namespace fatparamstest {

// Each dialog pass applies the next edit (none left: Cancel); the problem boxes take the next
// answer (none left: -1, back to the dialog).
class TScriptedUi : public TFatParamsUi {
 public:
  std::deque<std::function<void(TFatGeometry&)>> Edits;
  std::deque<int32_t> Answers;
  std::vector<int> Messages;  // every box shown, problems included
  int Passes = 0;
  int CopyTests = 0;
  int32_t CopyChoice = fcFirstFat;

  bool EditValues(TFatGeometry& G) override {
    Passes++;
    if (Edits.empty()) return false;
    Edits.front()(G);
    Edits.pop_front();
    return true;
  }
  void Report(int Message, const TFormatArgs*) override { Messages.push_back(Message); }
  int32_t AskProblem(int Message, bool, int, bool) override {
    Messages.push_back(Message);
    if (Answers.empty()) return -1;
    const int32_t A = Answers.front();
    Answers.pop_front();
    return A;
  }
  void TestCopies(TDisk&, uint32_t, uint32_t, uint32_t, bool, int32_t, int32_t& Option, int32_t&) override {
    CopyTests++;
    Option = CopyChoice;
  }
};

// An edit that keeps every value: the user presses Ok.
inline void KeepValues(TFatGeometry&) {}

}  // namespace fatparamstest
