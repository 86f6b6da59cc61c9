// The benchmarks that run the terminal's windows need a screen as large as a terminal's, so that
// the display check passes: an offscreen screen of 1280 x 1024 unless a platform was chosen.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <unistd.h>

namespace zentova::bench {

// Set up before the QApplication; the configuration file goes when it ends.
class TOffscreenScreen {
public:
    TOffscreenScreen()
        : m_config(QDir::tempPath() + "/zentova-bench-screen-" + QString::number(::getpid()) + ".json")
    {
        QFile screen(m_config);
        if (screen.open(QIODevice::WriteOnly | QIODevice::Truncate))
            screen.write(R"({"screens": [{"name": "s", "x": 0, "y": 0, "width": 1280, "height": 1024}]})");
        screen.close();
        if (qgetenv("QT_QPA_PLATFORM").isEmpty())
            qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + m_config).toLocal8Bit());
    }
    ~TOffscreenScreen() { QFile::remove(m_config); }
    TOffscreenScreen(const TOffscreenScreen&) = delete;
    TOffscreenScreen& operator=(const TOffscreenScreen&) = delete;

private:
    QString m_config;
};

} // namespace zentova::bench
