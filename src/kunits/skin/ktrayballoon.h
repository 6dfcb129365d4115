#pragma once

#include <functional>

#include <QRect>
#include <QStringList>
#include <QTimer>
#include <QWidget>

namespace kolvarin {

// The tray icon's balloon, drawn by the player in the skin's dark palette
// (the toolkit's own is light yellow, and a notification server keeps a
// message as long as it likes). It shows without taking the focus beside
// the tray icon, and closes after its time-out, even under the mouse, or
// when clicked. Whatever the texts, it stays a readable column: the title
// takes one line, the text a few, broken between words or inside a word
// too long for a line (a path), and what does not fit ends in "…". Main
// thread only.
class TKTrayBalloon : public QWidget {
public:
    TKTrayBalloon();

    // Shows the title and text with the icon type (TKTrayIcon's: 0 none,
    // 1 information, 2 warning, 3 error) for timeoutMs, placed beside the
    // icon's screen rectangle (the work area's bottom-right corner when the
    // icon's place is unknown). A balloon still showing is replaced.
    void Show(const QString& title, const QString& text, int iconType, int timeoutMs, QRect icon);

    std::function<void()> OnClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Place(QRect icon);
    QRect TextArea() const;

    QString title_; // as shown: one line
    QStringList lines_; // the text's lines as shown
    int iconType_ = 0;
    QTimer timeout_;
};

} // namespace kolvarin
