#pragma once
/* Resource identifiers of the program file, shared by serwedge.rc and the
   code. Kept C and resource-compiler friendly: #defines only. */

/* The application icon: the first icon group, which Explorer and the
   window class show. */
#define IDI_MAINICON 1

/* Tray pictures, in image list order: 0 = port closed, 1 = port open. */
#define IDI_TRAY_CLOSED 100
#define IDI_TRAY_OPEN 101

/* Toolbar pictures (32 x 32 with alpha), in image list order:
   0 = "COM parameters", 1 = "Save current settings", 2 = "View log". */
#define IDI_TOOL_CONFIG 110
#define IDI_TOOL_SAVE 111
#define IDI_TOOL_LOG 112

/* The manifest of the program file (CREATEPROCESS_MANIFEST_RESOURCE_ID). */
#define IDR_MANIFEST 1
