// MachineCode.exe: start-up of the window program.
#include <windows.h>
#include <commctrl.h>

#include "app/win32/main_window.h"
#include "machineid/system.h"
#include "machineid/win32/system_libraries.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  // Elevated, the program must load no DLL planted beside it.
  mc::win32::ProtectLibrarySearch();
  // The hardware units start first: the platform family is read once, the
  // adapter unit resolves its socket entry point.
  mc::MachineIdSources& sources = mc::SystemMachineIdSources();
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  mc::win32::MainWindow frm_getuserinfo(instance, sources);
  if (!frm_getuserinfo.Create()) return 1;
  return frm_getuserinfo.Run();
}
