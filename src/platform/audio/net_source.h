#pragma once

#include <memory>

#include "audio/decoder.h"
#include "audio/http_download.h"
#include "audio/pcm_source.h"
#include "audio/producer.h"

namespace kolvarin::audio {

// The decoder's view of a download: not seekable, size unknown.
std::unique_ptr<ByteSource> makeDownloadBytes(std::shared_ptr<HttpDownload> download);

// An internet stream, and how its producer reads it (options): once the
// pre-buffer (percent of the download buffer) is filled, never seeking,
// rebuffering a quarter second after it ran dry.
std::unique_ptr<PcmSource> makeNetSource(std::shared_ptr<HttpDownload> download, std::unique_ptr<Decoder> decoder,
                                         int prebufPercent, ProducerOptions& options);

} // namespace kolvarin::audio
