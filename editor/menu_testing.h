// Test support for menu trees: a fixture that builds one with the English texts and disposes
// of it again.
#pragma once

#include <gtest/gtest.h>

#include "platform/text/messages.h"
#include "ui/menu.h"

template <TMenu* (*Build)()>
class TBuiltMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Messages = MessagesEnglish;
    Menu = Build();
    ASSERT_NE(Menu, nullptr);
  }
  void TearDown() override {
    DisposeMenu(Menu);
    Messages = MessagesRussian;
  }
  TMenu* Menu = nullptr;
};
