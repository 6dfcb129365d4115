// libpulse, for the sound server's own stream: it brings the client
// libraries of the sound server (D-Bus, X11's, libsndfile, ...).
#include <pulse/pulseaudio.h>

#include "lazyload/lazyload.h"

namespace {
// File-local handle for libpulse, through which every forward below looks up its symbol; the
// anonymous namespace gives it internal linkage, so other files cannot see it.
kolvarin::lazyload::TLazyLibrary libpulse{KOLVARIN_SONAME_pulse};
} // namespace

// Each function that returns a pa_operation hands the caller a reference, which it must drop with
// pa_operation_unref. Off the mainloop's own thread, context and stream calls need
// pa_threaded_mainloop_lock held; on that thread, which pa_threaded_mainloop_in_thread reports,
// the lock must not be taken. pa_threaded_mainloop_wait is called with the lock held and returns
// after a pa_threaded_mainloop_signal. A linear level such as 0.5 goes through
// pa_sw_volume_from_linear, and pa_cvolume_set then copies that volume into every channel.
KOLVARIN_LAZY_FORWARD(libpulse, pa_channel_map*, pa_channel_map_init_extend,
                      (pa_channel_map * m, unsigned channels, pa_channel_map_def_t def), (m, channels, def))
KOLVARIN_LAZY_FORWARD(libpulse, int, pa_context_connect,
                      (pa_context * c, const char* server, pa_context_flags_t flags, const pa_spawn_api* api),
                      (c, server, flags, api))
KOLVARIN_LAZY_FORWARD(libpulse, void, pa_context_disconnect, (pa_context * c), (c))
KOLVARIN_LAZY_FORWARD(libpulse, pa_operation*, pa_context_get_server_info,
                      (pa_context * c, pa_server_info_cb_t cb, void* userdata), (c, cb, userdata))
KOLVARIN_LAZY_FORWARD(libpulse, pa_operation*, pa_context_get_sink_info_by_name,
                      (pa_context * c, const char* name, pa_sink_info_cb_t cb, void* userdata), (c, name, cb, userdata))
KOLVARIN_LAZY_FORWARD(libpulse, pa_operation*, pa_context_get_sink_info_list,
                      (pa_context * c, pa_sink_info_cb_t cb, void* userdata), (c, cb, userdata))
KOLVARIN_LAZY_FORWARD(libpulse, pa_context_state_t, pa_context_get_state, (const pa_context* c), (c))
KOLVARIN_LAZY_FORWARD(libpulse, pa_context*, pa_context_new, (pa_mainloop_api * mainloop, const char* name),
                      (mainloop, name))
KOLVARIN_LAZY_FORWARD(libpulse, pa_operation*, pa_context_set_sink_input_volume,
                      (pa_context * c, uint32_t idx, const pa_cvolume* volume, pa_context_success_cb_t cb,
                       void* userdata),
                      (c, idx, volume, cb, userdata))
KOLVARIN_LAZY_FORWARD(libpulse, void, pa_context_set_state_callback,
                      (pa_context * c, pa_context_notify_cb_t cb, void* userdata), (c, cb, userdata))
KOLVARIN_LAZY_FORWARD(libpulse, void, pa_context_unref, (pa_context * c), (c))
KOLVARIN_LAZY_FORWARD(libpulse, pa_cvolume*, pa_cvolume_set, (pa_cvolume * a, unsigned channels, pa_volume_t v),
                      (a, channels, v))
KOLVARIN_LAZY_FORWARD(libpulse, size_t, pa_frame_size, (const pa_sample_spec* spec), (spec))
KOLVARIN_LAZY_FORWARD(libpulse, pa_operation_state_t, pa_operation_get_state, (const pa_operation* o), (o))
KOLVARIN_LAZY_FORWARD(libpulse, void, pa_operation_unref, (pa_operation * o), (o))
KOLVARIN_LAZY_FORWARD(libpulse, int, pa_stream_connect_playback,
                      (pa_stream * s, const char* dev, const pa_buffer_attr* attr, pa_stream_flags_t flags,
                       const pa_cvolume* volume, pa_stream* sync_stream),
                      (s, dev, attr, flags, volume, sync_stream))
KOLVARIN_LAZY_FORWARD(libpulse, pa_operation*, pa_stream_cork,
                      (pa_stream * s, int b, pa_stream_success_cb_t cb, void* userdata), (s, b, cb, userdata))
KOLVARIN_LAZY_FORWARD(libpulse, int, pa_stream_disconnect, (pa_stream * s), (s))
KOLVARIN_LAZY_FORWARD(libpulse, pa_operation*, pa_stream_flush,
                      (pa_stream * s, pa_stream_success_cb_t cb, void* userdata), (s, cb, userdata))
KOLVARIN_LAZY_FORWARD(libpulse, const pa_buffer_attr*, pa_stream_get_buffer_attr, (pa_stream * s), (s))
KOLVARIN_LAZY_FORWARD(libpulse, uint32_t, pa_stream_get_index, (const pa_stream* s), (s))
KOLVARIN_LAZY_FORWARD(libpulse, int, pa_stream_get_latency, (pa_stream * s, pa_usec_t* r_usec, int* negative),
                      (s, r_usec, negative))
KOLVARIN_LAZY_FORWARD(libpulse, pa_stream_state_t, pa_stream_get_state, (const pa_stream* p), (p))
KOLVARIN_LAZY_FORWARD(libpulse, pa_stream*, pa_stream_new,
                      (pa_context * c, const char* name, const pa_sample_spec* ss, const pa_channel_map* map),
                      (c, name, ss, map))
KOLVARIN_LAZY_FORWARD(libpulse, void, pa_stream_set_state_callback,
                      (pa_stream * s, pa_stream_notify_cb_t cb, void* userdata), (s, cb, userdata))
KOLVARIN_LAZY_FORWARD(libpulse, void, pa_stream_set_write_callback,
                      (pa_stream * p, pa_stream_request_cb_t cb, void* userdata), (p, cb, userdata))
KOLVARIN_LAZY_FORWARD(libpulse, void, pa_stream_unref, (pa_stream * s), (s))
KOLVARIN_LAZY_FORWARD(libpulse, pa_operation*, pa_stream_update_timing_info,
                      (pa_stream * s, pa_stream_success_cb_t cb, void* userdata), (s, cb, userdata))
KOLVARIN_LAZY_FORWARD(libpulse, size_t, pa_stream_writable_size, (const pa_stream* p), (p))
KOLVARIN_LAZY_FORWARD(libpulse, int, pa_stream_write,
                      (pa_stream * p, const void* data, size_t nbytes, pa_free_cb_t free_cb, int64_t offset,
                       pa_seek_mode_t seek),
                      (p, data, nbytes, free_cb, offset, seek))
KOLVARIN_LAZY_FORWARD(libpulse, pa_volume_t, pa_sw_volume_from_linear, (double v), (v))
KOLVARIN_LAZY_FORWARD(libpulse, void, pa_threaded_mainloop_free, (pa_threaded_mainloop * m), (m))
KOLVARIN_LAZY_FORWARD(libpulse, pa_mainloop_api*, pa_threaded_mainloop_get_api, (pa_threaded_mainloop * m), (m))
KOLVARIN_LAZY_FORWARD(libpulse, void, pa_threaded_mainloop_lock, (pa_threaded_mainloop * m), (m))
KOLVARIN_LAZY_FORWARD(libpulse, pa_threaded_mainloop*, pa_threaded_mainloop_new, (), ())
KOLVARIN_LAZY_FORWARD(libpulse, void, pa_threaded_mainloop_signal, (pa_threaded_mainloop * m, int wait_for_accept),
                      (m, wait_for_accept))
KOLVARIN_LAZY_FORWARD(libpulse, int, pa_threaded_mainloop_start, (pa_threaded_mainloop * m), (m))
KOLVARIN_LAZY_FORWARD(libpulse, int, pa_threaded_mainloop_in_thread, (pa_threaded_mainloop * m), (m))
KOLVARIN_LAZY_FORWARD(libpulse, void, pa_threaded_mainloop_stop, (pa_threaded_mainloop * m), (m))
KOLVARIN_LAZY_FORWARD(libpulse, void, pa_threaded_mainloop_unlock, (pa_threaded_mainloop * m), (m))
KOLVARIN_LAZY_FORWARD(libpulse, void, pa_threaded_mainloop_wait, (pa_threaded_mainloop * m), (m))
