// Base of every Zire window: a fixed dialog with prepareToShow, mayClose and afterClose hooks.
#pragma once
#include <QDialog>

namespace zire::ui {

class ZDialog : public QDialog {
    Q_OBJECT
public:
    explicit ZDialog(const QString &name, QWidget *parent = nullptr);

    // Runs when the window is shown (before the user sees it).
    virtual void prepareToShow() {}
    // Runs on every closing, however it happens; return false to keep the
    // window open (a close check refused).
    virtual bool mayClose() { return true; }
    virtual void afterClose() {}

    // Shows the window modally through the messages module.
    int showModal();

    void done(int r) override;

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    // Esc closes the window when set (windows that see keys first).
    bool escCloses_ = true;
};

} // namespace zire::ui
