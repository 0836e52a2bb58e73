// The module brivel_call_media: its one entry makes the GStreamer media session (call_media_module.h).
#include <QtGlobal>

#include "app/features/consultation/data/call_media_module.h"
#include "app/features/consultation/data/gst_call_media_session.h"

extern "C" Q_DECL_EXPORT brivel::CallMediaSession* brivel_call_media_create() { return new brivel::GstCallMediaSession(); }
