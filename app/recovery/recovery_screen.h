// The recovery's questions answered on screen: its dialogs, message boxes and progress window.
#pragma once

class TVolumeCommands;
struct TObjectRef;

// The recovery of the files panel's selection of Commands' volume, asked on screen.
void RecoverSelectionOnScreen(TVolumeCommands& Commands);
// The recovery of the file Ref names, asked on screen; Ref is released.
void RecoverObjectOnScreen(TVolumeCommands& Commands, TObjectRef& Ref);
