#pragma once

// Builders of tag bytes for the tag tests: frames, tags and records laid out
// byte by byte, so each test shows the exact bytes it feeds the readers.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tagbytes {

std::string BE32(uint32_t value);
std::string LE32(uint32_t value);
std::string Syncsafe(uint32_t value);
// UTF-16 bytes, little- or big-endian, with an optional byte-order mark.
std::string Utf16(std::u16string_view text, bool bigEndian, bool mark);

// A frame of the given version (2, 3, 4) with its ID, content and the two
// flag bytes (versions 3 and 4).
std::string Frame(int version, const std::string& id, const std::string& content, uint8_t flags0 = 0,
                  uint8_t flags1 = 0);
// A text frame with encoding 0 (Latin-1).
std::string TextFrame(int version, const std::string& id, const std::string& text);
// A whole tag: header, frames, padding.
std::string Tag(int version, const std::string& frames, size_t padding = 0, uint8_t flags = 0);

// Bytes that stand for MPEG audio: a frame sync, then a counting pattern.
std::string Audio(size_t size = 3000);

// A 128-byte ID3v1 record from its fields.
std::string ID3v1Record(const std::string& title, const std::string& artist, const std::string& comment,
                        uint8_t byte125, uint8_t byte126, uint8_t genre);

// An APE tag footer (and no header) around the given items.
std::string ApeItem(const std::string& key, const std::string& value);
std::string ApeTag(uint32_t version, const std::string& items, uint32_t count);

// A Vorbis comment: vendor text, field count and "KEY=value" fields.
std::string VorbisComment(const std::vector<std::string>& fields, const std::string& vendor = "test");
// Ogg pages of one logical stream, each packet starting a page, a page
// holding at most 255 segments (the checksum left 0: our readers do not
// check it).
std::string OggPages(const std::vector<std::string>& packets, uint32_t serial = 7);
// A RIFF (little-endian size) or IFF (big-endian) chunk, padded to an even size.
std::string Chunk(const std::string& id, const std::string& body, bool bigEndian = false);

std::u16string Name(const std::filesystem::path& path);

} // namespace tagbytes
