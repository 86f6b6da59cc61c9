// What every screen of the waiter's road (tables, order entry) works with; the main window owns
// all of it and hands it to each screen.
#pragma once

class QWidget;

namespace zentova {

class TScreenNavigator;
class TShellWindows;
class TTables;
class TUsers;

struct TSalesRoadParts {
    TScreenNavigator* flow = nullptr;
    TShellWindows* windows = nullptr;
    // The main window; the screens' panels are its children.
    QWidget* mainWindow = nullptr;
    TTables* tables = nullptr;
    TUsers* users = nullptr;
};

} // namespace zentova
