// Dialogs: centred, movable windows with a title row and a shadow that hold controls, move
// their values to and from one data record, and end with a command.
//
// The record is the concatenation of the children's shares in insertion order (the back of
// the z-order first): buttons, static texts and scroll bars none; choice groups and combo
// boxes 4 bytes; value inputs their value size; hex bytes inputs the count and a pointer;
// list boxes a pointer and the focused index. Pointers take the host pointer's size.
#pragma once

#include <cstdint>

#include "platform/screen/screen_rect.h"
#include "ui/window.h"

class TButton;
class TStaticText;

class TDialog : public TWindow {
 public:
  void* DataRecord = nullptr;  // where the controls' values come from and go to
  // A control could not be made or inserted: the record's layout would not be the caller's,
  // so the dialog moves no data and is not run.
  bool ControlMissing = false;

  // Centred in the owner's client area when inserted, movable and closable, not resizable.
  bool Init(const TCellRect& Bounds, const char* DialogTitle);

  // cmdOk with a data record: the controls are read into a copy of the record, which reaches
  // the caller's record only when Valid agrees; a refused OK leaves the record as it was.
  void EndModal(uint32_t Command) override;
  // cmdClose cancels; cmdOk to cmdNo end the dialog; Esc queues cmdCancel and Enter
  // notifies cmdPressDefault, which the default button answers.
  void HandleEvent(TEventRecord& Event) override;
  // Every child with a share, in insertion order, at the running position.
  void GetData(void* Record) override;
  void SetData(const void* Record) override;
  // cmdCancel is always valid.
  bool Valid(uint32_t Command) override;

  // Keeps Record and loads the controls from it (nullptr: no record).
  virtual void SetDataRecord(void* Record);

  // Bytes of the record: the children's shares together.
  int32_t RecordSize();
  // Inserts a control made for the dialog. A control that is nullptr or cannot be inserted
  // (it is destroyed then) marks the dialog incomplete; the result is the control or nullptr.
  TView* InsertControl(TView* Control);

  // --- Control routines; a nullptr control is ignored ---

  // SetEnabled: repaints when the state changes.
  static void EnableControl(TView* Control, bool Enable);
  // The state bit only, no repaint of its own.
  static void EnableControlQuiet(TView* Control, bool Enable);
  // True when there is a button.
  static bool SetButtonCommand(TButton* Button, uint16_t Command);
  // The new text pointer (not copied), repainted.
  static bool SetButtonText(TButton* Button, const char* Text);
  static bool SetStaticText(TStaticText* Text, const char* NewText);
};

// Runs the dialog modally on the desktop with Record (nullptr for none) and returns the
// command it ended with; cmdCancel for nullptr and for a dialog that lacks a control, which is
// not shown. The caller disposes of the dialog afterwards.
uint32_t RunDialog(TDialog* Dialog, void* Record);
