/*
 * Builds the dialog that adds a disc's contents to the playlist. Each showing rereads the drives
 * through ListDiscDrives, which pairs each CD drive with its mount folder from /proc/mounts and
 * its volume label. SetDrives keeps drives_ in the same order as the combo box items. OKClick
 * takes the chosen drive and also passes its position as the audio library's drive number to
 * DiscEntries. DiscEntries returns one video entry when a marker is found on the mounted medium,
 * else one entry per readable audio track. The entries are appended, the change is signalled once,
 * and playing starts when nothing plays.
 */
#include "forms/playlistdialogs/adddiscform.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/playlist/kplaylistprocs.h"
#include "core/settings/kconfig.h"
#include "core/system/kdrives.h"
#include "core/system/kfiles.h"
#include "core/system/kglobals.h"
#include "core/text/klanguage.h"
#include "playback/kbass.h"
#include "playback/kstreamset.h"
#include "playback/ksystem.h"
#include "skin/kcontrol.h"
#include "skin/windowevents.h"

namespace kolvarin {

namespace {

QString Text(int number) { return LanguageQText(TLanguageSection::AddCDtoPlaylist, number); }

// QString::fromStdString reads the bytes as UTF-8.
std::u16string Utf16(const std::string& text) { return QString::fromStdString(text).toStdU16String(); }

// The three kinds of video disc, by the folder that marks them.
struct TVideoDisc {
    const char16_t* Marker; // a file (DVD) or a folder
    bool MarkerIsFile;
    const char16_t* FirstFile;
    int StatusText; // the caption's language text
};
// Checked in this order and the first marker found wins, so a disc holding both VIDEO_TS and
// MPEGAV is added as a DVD.
constexpr TVideoDisc kVideoDiscs[] = {
    {u"VIDEO_TS/VIDEO_TS.IFO", true, u"VIDEO_TS/VIDEO_TS.IFO", 23},
    {u"MPEGAV", false, u"MPEGAV/AVSEQ01.DAT", 24},
    {u"MPEG2", false, u"MPEG2/AVSEQ01.MPG", 25},
};

} // namespace

std::u16string DiscItemText(const TDiscDrive& drive)
{
    // Text 5 of the dialog's section stands in for a missing label.
    const std::u16string label =
        drive.Label.empty() ? Language.Text(TLanguageSection::AddCDtoPlaylist, 5) : drive.Label;
    return drive.Device + u" [ " + label + u" ]";
}

std::vector<TDiscDrive> ListDiscDrives()
{
    // The whole file is read into one string; when it cannot be opened the string is empty and
    // each drive is matched against nothing.
    std::ifstream file("/proc/mounts");
    const std::string mounts{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const std::vector<std::string> devices = GetCDDrives();
    std::vector<TDiscDrive> drives;
    for (const std::string& device : devices) {
        const std::string folder = FindCDMountPoint(device, devices, mounts);
        drives.push_back({Utf16(device), Utf16(folder), GetVolumeLabelW(Utf16(device))});
    }
    return drives;
}

std::vector<TDiscEntry> DiscEntries(const TDiscDrive& drive, int driveIndex)
{
    if (!drive.Folder.empty()) {
        // Adds the separator once: "/media/cd" and "/media/cd/" both give "/media/cd/".
        const std::u16string root = drive.Folder.back() == u'/' ? drive.Folder : drive.Folder + u'/';
        for (const TVideoDisc& disc : kVideoDiscs) {
            const std::u16string marker = root + disc.Marker;
            // A match returns a single entry: the status text with the label, the disc's first
            // file, and a zero time and track.
            if (disc.MarkerIsFile ? KFileExists(marker) : KDirectoryExists(marker))
                return {{Language.Format(TLanguageSection::Status, disc.StatusText, drive.Label), root + disc.FirstFile,
                         "00:00:00", "00"}};
        }
    }
    std::vector<TDiscEntry> entries;
    // A count of zero or below, taken as int, leaves the loop and the result empty.
    const int tracks = static_cast<int>(BASS_CD_GetTracks(static_cast<DWORD>(driveIndex)));
    // Without a config, or with the option off, each track gets "00:00:00" and its length is not
    // converted.
    const bool readTime = Config && Config->OFAReadTime;
    for (int t = 0; t < tracks; ++t) {
        // The length is in bytes; the integer division gives whole seconds before scaling to
        // milliseconds, so fractions of a second are dropped.
        const DWORD length = BASS_CD_GetTrackLength(static_cast<DWORD>(driveIndex), static_cast<DWORD>(t));
        // A track whose length call fails is skipped, but t + 1 still numbers the others by their
        // place on the disc: without track 2, the third is still "03".
        if (length == static_cast<DWORD>(-1))
            continue;
        char number[16];
        // At least two digits, zero-padded: track 3 gives "03".
        std::snprintf(number, sizeof number, "%.2d", t + 1);
        // The track field counts from 1 like the caption and the file name:
        // the CD player takes "01" as the first track.
        entries.push_back({u"Track " + Utf16(number), drive.Device + u"/Track" + Utf16(number) + u".cda",
                           readTime ? TimeTextOfMilliseconds(length / kCDBytesPerSecond * 1000) : "00:00:00", number});
    }
    return entries;
}

TfrmAddDVDVCD::TfrmAddDVDVCD(QWidget* parent) : TKPlaylistDialog("frmAddDVDVCD", parent)
{
    setWindowTitle(Text(1));
    cbDrives = Named(new QComboBox(this), "cbDrives");
    cbDrives->setMinimumWidth(260);
    btnOK = Named(new QPushButton(Text(3), this), "btnOK");
    btnCancel = Named(new QPushButton(Text(4), this), "btnCancel");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Named(new QLabel(Text(2), this), "lblDrives"));
    layout->addWidget(cbDrives);
    AddButtonRow(*layout, {btnOK, btnCancel}, btnCancel);
    connect(btnOK, &QPushButton::clicked, this, [this] { OKClick(); });
}

TfrmAddDVDVCD::~TfrmAddDVDVCD() = default;

void TfrmAddDVDVCD::SetDrives(std::vector<TDiscDrive> drives)
{
    drives_ = std::move(drives);
    cbDrives->clear();
    // -1 leaves the combo box without a current item when there are no drives.
    int chosen = drives_.empty() ? -1 : 0;
    for (size_t i = 0; i < drives_.size(); ++i) {
        cbDrives->addItem(QString::fromStdU16String(DiscItemText(drives_[i])));
        // Each labelled drive overwrites the choice, so for drives without, with and with a label,
        // the third is chosen.
        if (!drives_[i].Label.empty())
            chosen = static_cast<int>(i);
    }
    cbDrives->setCurrentIndex(chosen);
}

void TfrmAddDVDVCD::OKClick()
{
    const int index = cbDrives->currentIndex();
    // Guards against a combo box with no current item.
    if (index < 0 || index >= static_cast<int>(drives_.size()))
        return;
    // The combo position doubles as the audio library's drive number.
    const std::vector<TDiscEntry> entries = DiscEntries(drives_[static_cast<size_t>(index)], index);
    // With nothing to add, the dialog stays open.
    if (entries.empty())
        return;
    // The count before adding is the index of the first new entry.
    const int first = PlaylistCount();
    for (const TDiscEntry& e : entries)
        PlaylistAdd(e.Caption, e.FileName, e.Time, false, e.Track);
    emit WindowEvents().PlaylistChanged();
    // Starting is skipped while something plays or is paused; the current item is set to the first
    // new entry only when there is none.
    if (!SysPlayed && !SysPaused && PlaySystem) {
        if (PlaylistItemIndex < 0)
            PlaylistItemIndex = first;
        PlaySystem->StartPlay();
    }
    hide();
}

void TfrmAddDVDVCD::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Reread on every showing, so media inserted while the dialog was hidden appear.
    SetDrives(ListDiscDrives());
}

} // namespace kolvarin
