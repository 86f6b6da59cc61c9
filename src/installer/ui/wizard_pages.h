// The five pages of the installation wizard. Each page sets up the shared Back and Next buttons
// when it is shown; the window (wizard_window.h) owns the buttons and the page switching.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QWidget>

#include <string>

namespace zentova {

class TForm1;

enum class TLabelStyle { Text, Headline };

// A word-wrapped label of that name added to a page; a headline is bold.
QLabel* AddPageLabel(QVBoxLayout* layout, const QString& text, const char* name, TLabelStyle style);

class TWizardFrame : public QWidget {
public:
    explicit TWizardFrame(TForm1& form);
    // Sets the buttons' captions, states and handlers for this page.
    virtual void ShowFrame() = 0;

protected:
    TForm1& m_form;
};

class TStartFrame : public TWizardFrame {
public:
    explicit TStartFrame(TForm1& form);
    void ShowFrame() override;

private:
    void OpenSetupGuide();
    QLabel* m_welcome;
    QLabel* m_text;
    bool m_hasGuide = false;
};

class TAgreeFrame : public TWizardFrame {
public:
    TAgreeFrame(TForm1& form, const QString& licence);
    void ShowFrame() override;

private:
    void UpdateNext();
    QPlainTextEdit* m_licence;
    QRadioButton* m_accept;
    QRadioButton* m_decline;
};

class TDIRFrame : public TWizardFrame {
public:
    explicit TDIRFrame(TForm1& form);
    void ShowFrame() override;
    void Browse();

private:
    // On to the installation, unless the folder is one the installation refuses.
    void Next();

    QLineEdit* m_folder;
};

class TProFrame : public TWizardFrame {
public:
    explicit TProFrame(TForm1& form);
    void ShowFrame() override;
    void SetStatus(const QString& status);
    void SetProgress(int percent);

private:
    QLabel* m_status;
    QProgressBar* m_progress;
};

class TEndFrame : public TWizardFrame {
public:
    explicit TEndFrame(TForm1& form);
    // Says where the program was installed and how to start it.
    void ShowFrame() override;

private:
    QLabel* m_where = nullptr;
};

} // namespace zentova
