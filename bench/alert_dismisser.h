// The benchmarks that run the main window in their own process answer no questions: an alert
// that comes up is printed and closed.
#pragma once

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <cstdio>

namespace zentova::bench {

class TAlertDismisser {
public:
    TAlertDismisser()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && modal->objectName() == "alertwindow") {
                if (const auto* text = modal->findChild<QLabel*>("alerttextlab"))
                    std::fprintf(stderr, "alert: %s\n", qPrintable(text->text()));
                modal->close();
            }
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
};

} // namespace zentova::bench
