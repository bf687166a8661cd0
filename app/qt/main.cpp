// machinecode-gui: the main dialog in a Qt window, for Linux desktops.
#include <QApplication>
#include <QIcon>

#include "app/qt/main_window.h"
#include "machineid/system.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("machinecode-gui"));
  QGuiApplication::setDesktopFileName(QStringLiteral("machinecode-gui"));
  // The icon the package installs into the desktop's icon theme.
  QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("machinecode-gui")));
  // The hardware units start first, as in the Windows program.
  mc::MachineIdSources& sources = mc::SystemMachineIdSources();
  mc::qt::MainWindow frm_getuserinfo(sources);
  frm_getuserinfo.Create();
  return application.exec();
}
