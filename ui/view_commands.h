// The commands of the UI framework. They are small numbers so that application commands
// (menu commands below 100h, and the ranges from 1100h up) never collide with them.
#pragma once

#include <cstdint>

// Window commands.
constexpr uint32_t cmdClose = 0x04;
constexpr uint32_t cmdZoom = 0x05;
constexpr uint32_t cmdResize = 0x06;
constexpr uint32_t cmdMove = 0x07;
constexpr uint32_t cmdMinimize = 0x08;
constexpr uint32_t cmdRedrawTitle = 0x09;
constexpr uint32_t cmdRedrawMenuItem = 0x2F;  // Info: the menu item
constexpr uint32_t cmdRestore = 0x388;
constexpr uint32_t cmdMaximize = 0x389;

// Dialog results.
constexpr uint32_t cmdOk = 0x0A;
constexpr uint32_t cmdCancel = 0x0B;
constexpr uint32_t cmdYes = 0x0C;
constexpr uint32_t cmdNo = 0x0D;
constexpr uint32_t cmdPressDefault = 0x0E;

// Focus: Valid(cmdCanLoseFocus) asks whether the focus may leave a view; cmdFocusGained is put
// (Target and Info: the view) when a view becomes focused.
constexpr uint32_t cmdCanLoseFocus = 0x32;
constexpr uint32_t cmdFocusGained = 0x33;

// Reports of controls to their owner.
constexpr uint32_t cmdOpenSubmenu = 0x31;
constexpr uint32_t cmdHScrollBar = 0x36;  // Info: the bar's report
constexpr uint32_t cmdVScrollBar = 0x37;  // Info: the bar's report
constexpr uint32_t cmdComboChanged = 0x38;
constexpr uint32_t cmdListFocusChanged = 0x39;
constexpr uint32_t cmdChoiceChanged = 0x3A;
constexpr uint32_t cmdButtonDown = 0x3D;
constexpr uint32_t cmdButtonUp = 0x3E;
constexpr uint32_t cmdInputChanged = 0x258;

// The file dialog.
constexpr uint32_t cmdAcceptEntry = 0x1F;
constexpr uint32_t cmdFileListFocus = 0x326;
constexpr uint32_t cmdFileListPick = 0x327;
