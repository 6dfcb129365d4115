#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "forms/playlistdialogs/playlistformdialog.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace kolvarin {

class TKGainScan;

// The tool window of a ReplayGain scan: its progress while it runs, the
// files it could not write at the end. Cancel (or Esc) stops the scan and
// the window says what it left; hiding the window stops it too. The files
// written so far keep their new tags.
// Main thread only; the scan runs on threads of its own.
class TfrmGainScan : public TKPlaylistDialog {
public:
    explicit TfrmGainScan(QWidget* parent = nullptr);
    ~TfrmGainScan() override;

    // Starts scanning the files unless a scan runs; then shows the window.
    void Start(std::vector<std::u16string> files);
    bool Running() const;
    // Called once a scan ended, with the files it wrote.
    std::function<void(const std::vector<std::u16string>& written)> OnFinished;

    QLabel* Label1;
    QProgressBar* ProgressBar1;
    QPlainTextEdit* Memo1;
    QPushButton* Button1; // Cancel while running, Close afterwards

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void Poll();

    std::unique_ptr<TKGainScan> scan_;
    QTimer* timer_;
};

} // namespace kolvarin
