#pragma once
// The Linux program, as the main window is the Windows one: its log, its
// settings, the link to the device, the packet detector and the delivery,
// wired together on the main thread's event loop.

#include "app/instance/program_arguments.h"

// Runs the program for the arguments; returns its exit status.
int RunWedge(const TProgramArguments& arguments);
