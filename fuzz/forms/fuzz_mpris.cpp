// Any call a client of the desktop's media-player interface can make: a
// method of any interface with arguments of any D-Bus type and value
// (NaN, infinity, huge, empty, wrong types). What the check lets through
// is what the player can take: a finite volume in 0..1, no rate outside the
// range, a known loop status, a bounded address; and the player's own
// reading of rates and addresses stays in bounds.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QStringList>

#include "base/bytereader.h"
#include "forms/commands/commands.h"
#include "forms/commands/mprisadapter.h"
#include "keyhook/mpriscall.h"

namespace {

using kolvarin::ByteReader;
using namespace kolvarin::keyhook;

constexpr double kMinimumRate = 0.25, kMaximumRate = 2.5;

// The methods tried: the interface's own, the bus library's, and others.
constexpr const char* kMethods[][2] = {
    {"org.mpris.MediaPlayer2", "Raise"},
    {"org.mpris.MediaPlayer2", "Quit"},
    {"org.mpris.MediaPlayer2.Player", "Play"},
    {"org.mpris.MediaPlayer2.Player", "PlayPause"},
    {"org.mpris.MediaPlayer2.Player", "Next"},
    {"org.mpris.MediaPlayer2.Player", "Seek"},
    {"org.mpris.MediaPlayer2.Player", "SetPosition"},
    {"org.mpris.MediaPlayer2.Player", "OpenUri"},
    {"org.mpris.MediaPlayer2.Player", "Bogus"},
    {"org.freedesktop.DBus.Properties", "Get"},
    {"org.freedesktop.DBus.Properties", "GetAll"},
    {"org.freedesktop.DBus.Properties", "Set"},
    {"org.freedesktop.DBus.Introspectable", "Introspect"},
    {"", "Set"},
    {"", "OpenUri"},
    {"org.example.Other", "Set"},
};

// A text of the input: a length byte, then that many bytes as UTF-8.
QString Text(ByteReader& in)
{
    uint8_t length = 0;
    std::string_view bytes;
    if (!in.U8(length) || !in.View(length, bytes))
        return {};
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// One argument: a type letter, then its value; a variant holds one more.
QVariant Argument(ByteReader& in, int depth = 0)
{
    uint8_t type = 0;
    if (!in.U8(type))
        return {};
    uint64_t bits = 0;
    switch (type % 9) {
    case 0: return Text(in);
    case 1: return in.U64(bits) ? QVariant(static_cast<qlonglong>(bits)) : QVariant();
    case 2: {
        double value = 0;
        if (!in.U64(bits))
            return {};
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    case 3: {
        uint8_t flag = 0;
        return in.U8(flag) ? QVariant(flag != 0) : QVariant();
    }
    case 4: {
        // Only the letters an object path may hold, so the path stays valid.
        QString path = QStringLiteral("/p");
        for (QChar c : Text(in))
            if (c.isLetterOrNumber() && c.unicode() < 128)
                path += c;
        return QVariant::fromValue(QDBusObjectPath(path));
    }
    case 5: return depth < 2 ? QVariant::fromValue(QDBusVariant(Argument(in, depth + 1))) : QVariant();
    case 6: return in.U64(bits) ? QVariant(static_cast<int>(bits)) : QVariant();
    case 7: return QStringList{Text(in), Text(in)};
    default: return QVariant::fromValue(QDBusVariant(Text(in)));
    }
}

bool InRange(double value, double low, double high) { return std::isfinite(value) && value >= low && value <= high; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ByteReader in(data, size);
    uint8_t method = 0, count = 0;
    if (!in.U8(method) || !in.U8(count))
        return 0;
    const auto& [interface, member] = kMethods[method % std::size(kMethods)];
    QList<QVariant> arguments;
    for (int i = 0; i < count % 5; ++i)
        arguments.append(Argument(in));
    const TMprisCall call = ReadMprisCall(QString::fromLatin1(interface), QString::fromLatin1(member), arguments,
                                          kMinimumRate, kMaximumRate);
    switch (call.Op) {
    case TMprisOp::Refused:
        if (call.Error == QDBusError::NoError || call.ErrorText.isEmpty())
            std::abort();
        break;
    case TMprisOp::SetVolume:
        if (!InRange(call.Value, 0, 1))
            std::abort();
        break;
    case TMprisOp::SetRate:
        if (call.Value != 0 && !InRange(call.Value, kMinimumRate, kMaximumRate))
            std::abort();
        if (const int step = kolvarin::SpeedOfRate(call.Value); step < 1 || step > 10)
            std::abort();
        break;
    case TMprisOp::SetLoopStatus:
        if (!QStringList{QStringLiteral("None"), QStringLiteral("Track"), QStringLiteral("Playlist")}.contains(
                call.Text))
            std::abort();
        break;
    case TMprisOp::OpenUri:
        if (call.Text.size() > kMaxMprisUriLength)
            std::abort();
        if (const auto entry = kolvarin::CheckedArgument(*kolvarin::CommandSpec(kolvarin::TKCommand::OpenUri),
                                                         call.Text.toStdU16String());
            entry && kolvarin::ArgumentAs<std::u16string>(*entry).empty())
            std::abort();
        break;
    default: break;
    }
    return 0;
}
