// The application object of the terminal program: the title, the one place where errors that
// escape an event handler on the main thread are caught, and the system message box.
#pragma once

#include <QApplication>

#include <string>

namespace zentova {

inline constexpr const char* kApplicationTitle = "Trevanel";

class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);

    // Every event of the main thread passes here; an error that escapes its handler goes to the
    // unhandled-error handler.
    bool notify(QObject* receiver, QEvent* event) override;
};

enum class TBoxButtons { Ok, OkCancel, YesNo, RetryCancel };
enum class TBoxAnswer { Ok, Yes, No, Retry, Cancel };

// The system message box. An empty title is the application title on the main thread and the
// program file's name without extension elsewhere. From a worker it is shown by the main thread
// while the worker waits.
TBoxAnswer MBoxS(const std::string& text, const std::string& title, TBoxButtons buttons = TBoxButtons::Ok);

} // namespace zentova
