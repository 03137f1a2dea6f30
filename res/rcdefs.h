/* The Windows constants that zenthor.rc uses, for the resource compiler only
   (RC_INVOKED; zenthor.rc defines it when the preprocessor did not). C++ code
   gets them from platform/win32.h. */
#ifndef ZENTHOR_RCDEFS_H
#define ZENTHOR_RCDEFS_H
#ifdef RC_INVOKED

#define LANG_CZECH 0x05
#define SUBLANG_DEFAULT 0x01

#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_VISIBLE 0x10000000L
#define WS_CAPTION 0x00C00000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_CLIENTEDGE 0x00000200L

#define DS_SYSMODAL 0x02L
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L

#define BS_PUSHBUTTON 0x00000000L
#define BS_DEFPUSHBUTTON 0x00000001L
#define BS_BITMAP 0x00000080L
#define SS_CENTER 0x00000001L
#define SS_ICON 0x00000003L

#define IDOK 1

/* Predefined control classes by atom: windres stores a class written as a
   string ("Button") as that string, where the system's dialog manager and
   other compilers use the atom. */
#define CLASS_BUTTON 0x0080
#define CLASS_STATIC 0x0082

#define VK_RETURN 0x0D
#define VK_ESCAPE 0x1B
#define VK_F1 0x70
#define VK_F5 0x74

#define VS_FFI_FILEFLAGSMASK 0x0000003FL
#define VOS_NT_WINDOWS32 0x00040004L
#define VFT_APP 0x00000001L
#define VFT2_UNKNOWN 0x00000000L

#endif
#endif
