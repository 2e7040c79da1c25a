// The recovery's questions answered on screen: its dialogs, message boxes and progress window.
#pragma once

class TVolumeCommands;

// The recovery of the files panel's selection of Commands' volume, asked on screen.
void RecoverSelectionOnScreen(TVolumeCommands& Commands);
