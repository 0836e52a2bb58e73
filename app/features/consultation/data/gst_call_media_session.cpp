/*
 * Runs the media of a video or audio call on GStreamer: webrtcbin sends the encoded microphone and
 * camera, the peer's streams are decoded, and frames, candidates and states come out as Qt
 * signals. The order is openMedia, which checks the devices and starts a camera preview, then
 * createPeer, which swaps the preview for the call pipeline, then descriptions and candidates, and
 * closePeer or stopMedia at the end. GStreamer's callbacks run on its own threads and post their
 * results to the Qt thread, where a shared `live` flag and a QPointer decide whether they still
 * count. Questions to webrtcbin are coroutines that wait on a Promise, which is settled by the
 * reply or by the session's destructor.
 */
#include "app/features/consultation/data/gst_call_media_session.h"

#include "app/core/utils/wake.h"
#include "app/features/consultation/data/call_devices.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QPointer>
#include <QUrl>

#define GST_USE_UNSTABLE_API
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>

#include <cmath>
#include <stdexcept>

namespace brivel {
namespace {

// Both pipelines scale the own picture to this size, so the picture does not change when the call
// takes over from the preview.
constexpr int kVideoWidth = 320;
constexpr int kVideoHeight = 240;

// Runs `f` on the Qt thread; GStreamer calls this from its own threads.
template <typename F>
void onQtThread(F f) {
  // The call is queued, so `f` runs after the callback has returned. It must own or share whatever
  // it captures.
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(f), Qt::QueuedConnection);
}

// Gives a null image when the sample lacks a buffer, caps or a size. The data must be RGBx, which
// the pipelines here force in front of their frame sinks.
QImage imageOf(GstSample* sample) {
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  GstCaps* caps = gst_sample_get_caps(sample);
  if (!buffer || !caps) return {};
  GstStructure* s = gst_caps_get_structure(caps, 0);
  int width = 0, height = 0;
  if (!gst_structure_get_int(s, "width", &width) || !gst_structure_get_int(s, "height", &height)) return {};
  GstMapInfo map;
  if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) return {};
  // The row length comes from the mapped size: 320x240 RGBx is 307200 bytes, and 307200 / 240
  // gives 1280 bytes a row. qMax keeps a height of zero from dividing by zero.
  const int stride = int(map.size) / qMax(1, height);
  // This QImage constructor only wraps the mapped memory, so the deep copy has to be made before
  // the buffer is unmapped.
  QImage image = QImage(map.data, width, height, stride, QImage::Format_RGBX8888).copy();
  gst_buffer_unmap(buffer, &map);
  return image;
}

// An appsink that hands its latest frame to `deliver` on the Qt thread. The part the queued
// hand-over touches is shared, since the appsink (and this struct) may be gone by then.
struct FrameSink {
  struct Shared {
    QPointer<QObject> owner;
    // Turns false when the peer is closed, so a frame already queued by then is dropped instead of
    // delivered.
    std::shared_ptr<std::atomic<bool>> live;
    std::function<void(const QImage&)> deliver;
    // True from the moment a frame is queued until its lambda starts on the Qt thread.
    std::atomic<bool> inFlight{false};
  };
  std::shared_ptr<Shared> shared;
  std::shared_ptr<GstCallMediaSession::Counters> counters;  // counts received frames when set
};

// The caller gets a raw pointer and passes it to attachFrameSink, which gives it to the appsink to
// delete.
FrameSink* frameSink(QObject* owner, std::shared_ptr<std::atomic<bool>> live, std::function<void(const QImage&)> deliver,
                     std::shared_ptr<GstCallMediaSession::Counters> counters = nullptr) {
  auto shared = std::make_shared<FrameSink::Shared>();
  shared->owner = owner;
  shared->live = std::move(live);
  shared->deliver = std::move(deliver);
  return new FrameSink{std::move(shared), std::move(counters)};
}

GstFlowReturn onFrameSample(GstAppSink* appsink, gpointer data) {
  auto* sink = static_cast<FrameSink*>(data);
  // The sample is pulled even if the frame is then skipped, because pulling is what empties the
  // appsink. Null means end of stream or a stopped sink.
  GstSample* sample = gst_app_sink_pull_sample(appsink);
  if (!sample) return GST_FLOW_ERROR;
  // Counted before the in-flight test, so the number tells frames received and not frames shown.
  if (sink->counters) ++sink->counters->videoFrames;
  // One frame on its way at a time: the screen shows the latest, never a queue of old ones.
  if (!sink->shared->inFlight.exchange(true)) {
    // The copy is made here on the streaming thread, which leaves the Qt thread with the delivery
    // alone.
    QImage image = imageOf(sample);
    onQtThread([shared = sink->shared, image = std::move(image)] {
      // Cleared before the checks below, so a frame that is not delivered does not block the ones
      // after it.
      shared->inFlight = false;
      if (shared->owner && shared->live->load()) shared->deliver(image);
    });
  }
  gst_sample_unref(sample);
  return GST_FLOW_OK;
}

void attachFrameSink(GstElement* appsink, FrameSink* sink) {
  // Zeroed so that the callbacks not set here stay null, which the appsink treats as absent.
  GstAppSinkCallbacks callbacks{};
  callbacks.new_sample = onFrameSample;
  // The appsink copies the callback table, so the local one may go out of scope. It owns `sink`
  // from here on and deletes it through the destroy function.
  gst_app_sink_set_callbacks(GST_APP_SINK(appsink), &callbacks, sink, [](gpointer d) { delete static_cast<FrameSink*>(d); });
}

// Counts the peer's decoded audio (mono S16) and keeps its level.
GstFlowReturn onAudioSample(GstAppSink* appsink, gpointer data) {
  // The data is a shared_ptr of the callback's own on the heap, so the counters outlive the
  // session if a late sample still arrives.
  auto* counters = static_cast<std::shared_ptr<GstCallMediaSession::Counters>*>(data);
  GstSample* sample = gst_app_sink_pull_sample(appsink);
  if (!sample) return GST_FLOW_ERROR;
  ++(*counters)->audioBuffers;
  GstMapInfo map;
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
    const auto* samples = reinterpret_cast<const qint16*>(map.data);
    const gsize n = map.size / sizeof(qint16);
    // The level is the root mean square on a scale of 0 to 1000: a steady sample value of 16384
    // gives 1000 * 16384 / 32768 = 500, and an empty buffer gives 0. The sum is a double because
    // one square can reach 2^30, and a few of those overflow an int.
    double sum = 0;
    for (gsize i = 0; i < n; ++i) sum += double(samples[i]) * samples[i];
    (*counters)->audioLevel = n ? int(1000.0 * std::sqrt(sum / double(n)) / 32768.0) : 0;
    gst_buffer_unmap(buffer, &map);
  }
  gst_sample_unref(sample);
  return GST_FLOW_OK;
}

// Sets a pipeline playing and waits (up to two seconds) until it plays or fails: a device that is
// busy, missing or denied fails here.
bool plays(GstElement* pipeline) {
  GstStateChangeReturn result = gst_element_set_state(pipeline, GST_STATE_PLAYING);
  // This blocks the calling thread. A wait that runs out still returns ASYNC, which is not a
  // failure, so a slow device passes unless it has posted an error.
  if (result == GST_STATE_CHANGE_ASYNC) result = gst_element_get_state(pipeline, nullptr, nullptr, 2 * GST_SECOND);
  GstBus* bus = gst_element_get_bus(pipeline);
  // An element can post an error although the state change itself reported none, so the bus is
  // asked too. Messages of other types ahead of the error are discarded by this call.
  GstMessage* error = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR);
  gst_object_unref(bus);
  if (error) gst_message_unref(error);
  return result != GST_STATE_CHANGE_FAILURE && !error;
}

// Opens a source element once, to know it can be opened, and releases it.
void openOnce(const QString& element, const char* what) {
  GError* error = nullptr;
  GstElement* probe = gst_parse_launch((element + QStringLiteral(" ! fakesink sync=false")).toUtf8().constData(), &error);
  // The parser can report an error and still return a partly built element, so both have to be
  // released.
  if (error) {
    g_error_free(error);
    if (probe) gst_object_unref(probe);
    throw std::runtime_error(std::string("the ") + what + " has no usable element");
  }
  const bool ok = plays(probe);
  // An element must be back in the NULL state before its last reference goes. This also closes the
  // device, so the call pipeline can open it later.
  gst_element_set_state(probe, GST_STATE_NULL);
  gst_object_unref(probe);
  if (!ok) throw std::runtime_error(std::string("the ") + what + " could not be opened");
}

// webrtcbin writes the encoding name as the payloader names it ("OPUS"); opus is registered, and
// written by every other stack, in lower case.
void lowerCaseOpus(GstSDPMessage* sdp) {
  for (guint m = 0; m < gst_sdp_message_medias_len(sdp); ++m) {
    // The accessor returns a const pointer into the message itself. Casting the const away lets
    // the attribute be replaced in place.
    auto* media = const_cast<GstSDPMedia*>(gst_sdp_message_get_media(sdp, m));
    for (guint a = 0; a < gst_sdp_media_attributes_len(media); ++a) {
      const GstSDPAttribute* attr = gst_sdp_media_get_attribute(media, a);
      if (g_strcmp0(attr->key, "rtpmap") != 0 || !attr->value) continue;
      QByteArray value(attr->value);
      // The value reads payload number, space, encoding: in "111 OPUS/48000/2" the space is at 3,
      // so the four characters from 4 are replaced and the result is "111 opus/48000/2". Other
      // encodings fail the test below and stay as they are.
      const qsizetype space = value.indexOf(' ');
      if (space < 0 || !value.mid(space + 1).startsWith("OPUS/")) continue;
      value.replace(space + 1, 4, "opus");
      GstSDPAttribute replaced;
      gst_sdp_attribute_set(&replaced, "rtpmap", value.constData());
      // The media takes over the strings of `replaced` and frees the old ones, so `replaced` must
      // not be cleared here.
      gst_sdp_media_replace_attribute(media, a, &replaced);
    }
  }
}

// The text of the error a webrtcbin promise replied with, or none.
std::optional<QString> promiseError(GstPromise* promise) {
  const GstStructure* reply = gst_promise_get_reply(promise);
  // No reply, or a reply without an "error" field, counts as success.
  if (!reply || !gst_structure_has_field(reply, "error")) return std::nullopt;
  GError* error = nullptr;
  // The structure hands out a copy of the error, which is freed below once its text is taken.
  gst_structure_get(reply, "error", G_TYPE_ERROR, &error, nullptr);
  const QString text = error ? QString::fromUtf8(error->message) : QStringLiteral("refused");
  if (error) g_error_free(error);
  return text;
}

// A user name or password may hold ':', '@' or '/', which would split the TURN URL in the wrong
// place: "a:b" becomes "a%3Ab".
QString percentEscaped(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

// "stun:host:port" (or a list of them) → the first URL of that scheme.
QStringList urlsOf(const QJsonValue& urls) {
  // All strings are returned in their order, and the caller picks by scheme. A single string gives
  // a list of one; toArray() is empty for it, so the loop adds nothing more. Other JSON types give
  // an empty list.
  QStringList out;
  if (urls.isString()) out << urls.toString();
  for (const QJsonArray jsonList = urls.toArray(); const QJsonValue& u : jsonList) {
    if (u.isString()) out << u.toString();
  }
  return out;
}

CallPeerState peerStateOf(GstWebRTCPeerConnectionState s) {
  switch (s) {
    case GST_WEBRTC_PEER_CONNECTION_STATE_NEW: return CallPeerState::New;
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTING: return CallPeerState::Connecting;
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED: return CallPeerState::Connected;
    case GST_WEBRTC_PEER_CONNECTION_STATE_DISCONNECTED: return CallPeerState::Disconnected;
    case GST_WEBRTC_PEER_CONNECTION_STATE_FAILED: return CallPeerState::Failed;
    case GST_WEBRTC_PEER_CONNECTION_STATE_CLOSED: return CallPeerState::Closed;
  }
  // Reached only by a value outside the enum. The switch has no default, so the compiler can warn
  // when a state is added.
  return CallPeerState::New;
}

}  // namespace

void ensureGStreamer() {
  // A static local is initialised once, even with several threads calling. A failure is remembered
  // as well, so later calls throw again without another attempt.
  static const bool initialised = [] {
    GError* error = nullptr;
    const bool ok = gst_init_check(nullptr, nullptr, &error);
    if (error) g_error_free(error);
    return ok;
  }();
  if (!initialised) throw std::runtime_error("GStreamer could not be initialised");
}

GstCallMediaOptions GstCallMediaOptions::fromEnvironment() {
  GstCallMediaOptions options;
  // A comma-separated list: "a, b" gives the entries "a" and "b", and empty parts are skipped. An
  // unset variable gives an empty list.
  for (const QString& a : qEnvironmentVariable("BRIVEL_CALL_LOCAL_ADDRESSES").split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    options.localAddresses << a.trimmed();
  }
  // Only the exact value "1" switches this on; "true" or "yes" do not.
  options.forceRelay = qEnvironmentVariable("BRIVEL_CALL_FORCE_RELAY") == QLatin1String("1");
  options.testSources = CallDevices::testSourcesRequested();
  // The value "video" replaces the camera alone and keeps the real microphone, while full test
  // sources imply test video too.
  options.testVideo = options.testSources || qEnvironmentVariable("BRIVEL_CALL_TEST_SOURCES") == QLatin1String("video");
  return options;
}

// Turns the ICE configuration in the browser's JSON form into the URL forms webrtcbin takes.
// Entries of other schemes are passed over without an error.
GstIceServers gstIceServers(const QJsonObject& iceConfiguration) {
  GstIceServers out;
  for (const QJsonArray jsonList = iceConfiguration.value(QLatin1String("iceServers")).toArray(); const QJsonValue& entry : jsonList) {
    const QJsonObject e = entry.toObject();
    for (const QString& url : urlsOf(e.value(QLatin1String("urls")))) {
      const qsizetype colon = url.indexOf(QLatin1Char(':'));
      // Skips text without a scheme in front, such as "host" or ":3478".
      if (colon <= 0) continue;
      const QString scheme = url.left(colon).toLower();
      QString rest = url.mid(colon + 1);
      while (rest.startsWith(QLatin1Char('/'))) rest.remove(0, 1);
      if (scheme == QLatin1String("stun") || scheme == QLatin1String("stuns")) {
        if (out.stunServer.isEmpty()) out.stunServer = QStringLiteral("stun://") + rest.section(QLatin1Char('?'), 0, 0);
      } else if (scheme == QLatin1String("turn") || scheme == QLatin1String("turns")) {
        const QString user = e.value(QLatin1String("username")).toString();
        const QString password = e.value(QLatin1String("credential")).toString();
        out.turnServers << scheme + QStringLiteral("://") + percentEscaped(user) + QLatin1Char(':') + percentEscaped(password) +
                               QLatin1Char('@') + rest;
      }
    }
  }
  return out;
}

// A promise of webrtcbin resolved on the Qt thread. The session settles what is still owed
// when it goes, so no waiting coroutine is left suspended with its frame.
class GstCallMediaSession::Promise : public Wake {
  Q_OBJECT
 public:
  using Wake::Wake;
  // Reached through a queued call: resuming at once is already on a later turn.
  Q_INVOKABLE void settle(const QString& value, bool ok) {
    // The first settlement counts. A later one, such as a reply arriving after the destructor has
    // settled the promise, changes nothing.
    if (done()) return;
    // Both results are stored before resuming, because the waiting coroutine reads them as soon as
    // it runs.
    value_ = value;
    ok_ = ok;
    resumeNow();
  }
  bool ok_ = false;
  QString value_;
};

namespace {

struct PromiseContext {
  // A QPointer, because the promise is a child of the session and can be deleted before webrtcbin
  // replies.
  QPointer<QObject> promise;
  GstElement* webrtc;  // a reference of its own
  bool offer;          // create-offer/answer: set the result as the local description
  // Turns the reply into the text for the coroutine. It runs in the thread that settles the
  // GstPromise, not on the Qt thread, and sets the bool to false to report a failure.
  std::function<QString(GstPromise*, GstElement*, bool*)> read;
};

}  // namespace

GstCallMediaSession::GstCallMediaSession(GstCallMediaOptions options, QObject* parent)
    : CallMediaSession(parent), options_(std::move(options)) {
  // Throws when GStreamer cannot start, so no session exists without it.
  ensureGStreamer();
}

GstCallMediaSession::~GstCallMediaSession() {
  // Set before the promises are settled: settling resumes their coroutines at once, inside this
  // destructor, when a QPointer to the session is not yet cleared. This flag is what tells them to
  // stop.
  gone_ = true;
  for (Promise* promise : findChildren<Promise*>(Qt::FindDirectChildrenOnly)) promise->settle(QString(), false);
  closePeer();
  stopPreview();
}

QCoro::Task<void> GstCallMediaSession::openMedia(bool video) {
  // Stored first, since startPreview and createPeer both read it.
  video_ = video;
  // The encoders are looked for before a device is touched, so a missing plugin does not open the
  // microphone or camera first.
  if (!gst_element_factory_find("opusenc") || (video && !gst_element_factory_find("vp8enc"))) {
    throw std::runtime_error("no opus or VP8 encoder");
  }
  const bool testVideo = options_.testSources || options_.testVideo;
  // Test sources play on the default output: no device is looked at.
  devices_ = options_.testSources ? CallDevices() : CallDevices::scan();
  if (options_.testSources) {
    if (!gst_element_factory_find("audiotestsrc")) throw std::runtime_error("no test sound source");
  } else {
    microphone_ = CallDevices::preferred(devices_.microphones());
    if (!microphone_) throw std::runtime_error("no microphone");
    // Nothing uses the microphone until createPeer, so it is opened once here to find out early
    // that it is busy or denied. The camera needs no such probe because the preview opens it.
    openOnce(microphone_->element, "microphone");
  }
  if (video) {
    if (testVideo) {
      if (!gst_element_factory_find("videotestsrc")) throw std::runtime_error("no test video source");
    } else {
      camera_ = CallDevices::preferred(devices_.cameras());
      if (!camera_) throw std::runtime_error("no camera");
    }
    startPreview();  // opens the camera
  }
  // Nothing is awaited here, but co_return makes the method a coroutine, so the exceptions above
  // reach the caller through the task.
  co_return;
}

QString GstCallMediaSession::cameraElement() const {
  if (options_.testSources || options_.testVideo || !camera_) {
    // These two pattern numbers must stay the same as those in switchCamera, which sets them on a
    // source already running.
    return QStringLiteral("videotestsrc is-live=true pattern=%1").arg(pattern_ == 0 ? 18 : 0);
  }
  return camera_->element;
}

QString GstCallMediaSession::audioOutput() const {
  const std::optional<CallDevices::Device> out = devices_.output(speaker_);
  return out ? out->element : QStringLiteral("autoaudiosink");
}

void GstCallMediaSession::setSpeaker(bool on) {
  // Kept even without a pipeline, because audioOutput() reads it when createPeer prepares the
  // peer's sound branch.
  speaker_ = on;
  if (!pipeline_) return;
  const std::optional<CallDevices::Device> out = devices_.output(on);
  // The search goes into nested bins, which is needed because the speaker sits in the bin added
  // for the peer's audio. Until that audio arrives there is none, and the method returns below.
  GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline_), "speaker");
  if (!sink || !out) {
    if (sink) gst_object_unref(sink);
    return;
  }
  // Sound servers move a playing stream when its sink's device changes (pulsesink does).
  const QString element = out->element;
  // Cuts the device name out of the element text. In pulsesink device="abc" the match is at 9 and
  // is 9 characters long, so mid(18) gives abc" and chopped(1) drops the quote. This needs the
  // device to be the last property in the text.
  const qsizetype at = element.indexOf(QLatin1String(" device=\""));
  if (at > 0 && g_object_class_find_property(G_OBJECT_GET_CLASS(sink), "device")) {
    const QString device = element.mid(at + 9).chopped(1);
    g_object_set(sink, "device", device.toUtf8().constData(), nullptr);
  }
  gst_object_unref(sink);
}

void GstCallMediaSession::startPreview() {
  // Does nothing when a preview already runs or the call has sound only.
  if (preview_ || !video_) return;
  // The appsink keeps one buffer and drops older ones, and sync=false hands frames over as they
  // come instead of at their clock time. RGBx is the format imageOf reads.
  const QString description =
      QStringLiteral("%1 ! videoscale ! videoconvert ! video/x-raw,format=RGBx,width=%2,height=%3 ! "
                     "appsink name=local sync=false max-buffers=1 drop=true")
          .arg(cameraElement())
          .arg(kVideoWidth)
          .arg(kVideoHeight);
  GError* error = nullptr;
  preview_ = gst_parse_launch(description.toUtf8().constData(), &error);
  if (error) {
    g_error_free(error);
    if (preview_) gst_object_unref(preview_);
    preview_ = nullptr;
    throw std::runtime_error("the camera preview could not be built");
  }
  if (!live_) live_ = std::make_shared<std::atomic<bool>>(true);
  GstElement* local = gst_bin_get_by_name(GST_BIN(preview_), "local");
  // Capturing `this` bare is possible because the frame sink checks its owner on the Qt thread
  // before it calls the function.
  attachFrameSink(local, frameSink(this, live_, [this](const QImage& f) { Q_EMIT localFrame(f); }));
  gst_object_unref(local);
  if (!plays(preview_)) {
    // Also resets preview_, so a later startPreview can try again.
    stopPreview();
    throw std::runtime_error("the camera could not be opened");
  }
}

void GstCallMediaSession::stopPreview() {
  if (!preview_) return;
  // Stops the streaming threads and closes the camera, so that createPeer can open it for the
  // call.
  gst_element_set_state(preview_, GST_STATE_NULL);
  gst_object_unref(preview_);
  preview_ = nullptr;
}

void GstCallMediaSession::setAudioEnabled(bool enabled) {
  // Remembered for createPeer, which applies it again once the pipeline and its "mic" element
  // exist.
  audioEnabled_ = enabled;
  if (!pipeline_) return;
  if (GstElement* mic = gst_bin_get_by_name(GST_BIN(pipeline_), "mic")) {
    // Muting the volume element keeps the stream running with silence, so the peer still receives
    // audio packets.
    g_object_set(mic, "mute", !enabled, nullptr);
    gst_object_unref(mic);
  }
}

void GstCallMediaSession::setVideoEnabled(bool enabled) {
  videoEnabled_ = enabled;
  if (!pipeline_) return;
  if (GstElement* cam = gst_bin_get_by_name(GST_BIN(pipeline_), "cam")) {
    // The valve sits behind the tee, in the branch to the encoder. Closing it stops what is sent
    // while the own picture goes on. A call without video has no "cam", and nothing happens.
    g_object_set(cam, "drop", !enabled, nullptr);
    gst_object_unref(cam);
  }
}

QCoro::Task<void> GstCallMediaSession::switchCamera() {
  // With one camera (or the test pattern) the "other camera" is another pattern of the source.
  pattern_ = 1 - pattern_;
  for (GstElement* bin : {pipeline_, preview_}) {
    if (!bin) continue;
    GstIterator* it = gst_bin_iterate_sources(GST_BIN(bin));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
      GstElement* e = GST_ELEMENT(g_value_get_object(&item));
      // Only the video test source is changed. Real cameras and the test sound, which are sources
      // of the same bins, are left alone.
      if (g_object_class_find_property(G_OBJECT_GET_CLASS(e), "pattern") && QByteArray(G_OBJECT_TYPE_NAME(e)) == "GstVideoTestSrc") {
        g_object_set(e, "pattern", pattern_ == 0 ? 18 : 0, nullptr);
      }
      // Releases the reference to this element before the iterator fills the value again.
      g_value_reset(&item);
    }
    gst_iterator_free(it);
  }
  co_return;
}

void GstCallMediaSession::stopMedia() {
  // Both calls return at once when there is nothing to stop, so this works in any state and more
  // than once.
  stopPreview();
  closePeer();
}

void GstCallMediaSession::reportState(CallPeerState state) { Q_EMIT peerStateChanged(state); }

void GstCallMediaSession::createPeer(const QJsonObject& iceConfiguration) {
  // While a peer exists a second call is ignored, together with its ICE configuration.
  if (pipeline_) return;
  // The preview holds the camera, so it has to let go before the call pipeline opens the same
  // device.
  stopPreview();
  if (!options_.testSources && !microphone_) throw std::runtime_error("the microphone is not open");
  // Code elsewhere finds elements by the names given here: "mic" in setAudioEnabled, "cam" in
  // setVideoEnabled, "webrtc" and "local" below. The payload number must be the same in each
  // payloader and in the caps behind it.
  QString description = QStringLiteral(
                            "webrtcbin name=webrtc bundle-policy=max-bundle latency=50 "
                            "%1 ! audioconvert ! audioresample ! volume name=mic ! queue ! opusenc ! rtpopuspay pt=111 ! "
                            // Fixed before the offer: without them the offer's rtpmap lacks the channel
                            // count that every browser requires of opus.
                            "application/x-rtp,media=audio,encoding-name=OPUS,payload=111,clock-rate=48000,"
                            "encoding-params=(string)2 ! webrtc. ")
                            .arg(options_.testSources ? QStringLiteral("audiotestsrc is-live=true wave=sine freq=440 volume=0.2") : microphone_->element);
  if (video_) {
    // The tee feeds the encoder and the own picture, each behind a queue with its own thread. The
    // picture's queue is leaky and holds one buffer, so a slow screen cannot hold up the encoder.
    // With at most 15 frames between key frames at 15 frames a second, a key frame comes about
    // once a second, which lets the peer's picture recover after a loss.
    description += QStringLiteral(
                       "%1 ! videoscale ! videoconvert ! video/x-raw,width=%2,height=%3,framerate=15/1 ! tee name=vt "
                       "vt. ! queue ! valve name=cam ! videoconvert ! vp8enc deadline=1 keyframe-max-dist=15 ! rtpvp8pay pt=96 ! "
                       "application/x-rtp,media=video,encoding-name=VP8,payload=96,clock-rate=90000 ! webrtc. "
                       "vt. ! queue leaky=downstream max-size-buffers=1 ! videoconvert ! video/x-raw,format=RGBx ! "
                       "appsink name=local sync=false max-buffers=1 drop=true ")
                       .arg(cameraElement())
                       .arg(kVideoWidth)
                       .arg(kVideoHeight);
  }
  GError* error = nullptr;
  GstElement* pipeline = gst_parse_launch(description.toUtf8().constData(), &error);
  if (error) {
    const QString text = QString::fromUtf8(error->message);
    g_error_free(error);
    if (pipeline) gst_object_unref(pipeline);
    throw std::runtime_error(("the call pipeline could not be built: " + text).toStdString());
  }
  // Stored before the steps below, because the setters and closePeer work on pipeline_.
  pipeline_ = pipeline;
  // The system clock for the call: a sound server's clock, which a microphone element offers,
  // stalls the whole pipeline when that server's source runs at its own pace.
  GstClock* clock = gst_system_clock_obtain();
  gst_pipeline_use_clock(GST_PIPELINE(pipeline), clock);
  gst_object_unref(clock);
  webrtc_ = gst_bin_get_by_name(GST_BIN(pipeline), "webrtc");
  // Each peer gets a new flag. Events still queued from an earlier peer hold the old one, which is
  // false, so they are not taken for events of this call.
  live_ = std::make_shared<std::atomic<bool>>(true);

  // The ICE settings are all made before the pipeline plays and before a description starts the
  // gathering of candidates.
  const GstIceServers servers = gstIceServers(iceConfiguration);
  if (!servers.stunServer.isEmpty()) g_object_set(webrtc_, "stun-server", servers.stunServer.toUtf8().constData(), nullptr);
  for (const QString& turn : servers.turnServers) {
    gboolean added = FALSE;
    // TURN servers are added one by one through this signal, since a call may have several.
    g_signal_emit_by_name(webrtc_, "add-turn-server", turn.toUtf8().constData(), &added);
  }
  // With this policy only relayed candidates are used, so the call depends on a working TURN
  // server.
  if (options_.forceRelay) gst_util_set_object_arg(G_OBJECT(webrtc_), "ice-transport-policy", "relay");
  if (!options_.localAddresses.isEmpty()) {
    GstWebRTCICE* agent = nullptr;
    // The getter returns a reference, which is released after the loop. When no addresses are
    // listed, the agent finds the local ones itself.
    g_object_get(webrtc_, "ice-agent", &agent, nullptr);
    if (agent) {
      for (const QString& address : options_.localAddresses) {
        gboolean added = FALSE;
        g_signal_emit_by_name(agent, "add-local-ip-address", address.toUtf8().constData(), &added);
      }
      gst_object_unref(agent);
    }
  }

  // What GStreamer's threads are given in place of the session. Apart from the atomic flag and the
  // counters it is not changed after this point, so they read it without a lock.
  struct Shared {
    QPointer<GstCallMediaSession> session;
    std::shared_ptr<std::atomic<bool>> live;
    std::shared_ptr<Counters> counters;
    std::atomic<bool> streamReported{false};
    QByteArray audioOutput;  // set before the pipeline plays, read by its threads
  };
  auto* shared = new Shared{this, live_, counters_, {}, audioOutput().toUtf8()};
  // webrtcbin owns `shared` and deletes it when it is finalised, so it stays valid as long as the
  // signal handlers below can run.
  g_object_set_data_full(G_OBJECT(webrtc_), "brivel-shared", shared, [](gpointer d) { delete static_cast<Shared*>(d); });

  g_signal_connect(webrtc_, "on-ice-candidate", G_CALLBACK(+[](GstElement*, guint line, gchar* candidate, gpointer data) {
                     auto* s = static_cast<Shared*>(data);
                     // The candidate text belongs to the emitter and is copied into a QString
                     // before the handler returns. The media line is told by its index, and the
                     // mid is left empty.
                     onQtThread([session = s->session, live = s->live, line, text = QString::fromUtf8(candidate)] {
                       if (session && live->load()) Q_EMIT session->localCandidate(text, QString(), int(line));
                     });
                   }),
                   shared);
  g_signal_connect(webrtc_, "notify::connection-state", G_CALLBACK(+[](GstElement* webrtc, GParamSpec*, gpointer data) {
                     auto* s = static_cast<Shared*>(data);
                     GstWebRTCPeerConnectionState state{};
                     // Read here and not in the queued lambda, which may run when webrtcbin is
                     // already gone.
                     g_object_get(webrtc, "connection-state", &state, nullptr);
                     onQtThread([session = s->session, live = s->live, state] {
                       if (session && live->load()) session->reportState(peerStateOf(state));
                     });
                   }),
                   shared);
  // ICE failing on its own (the peer's address gone) fails the call even when DTLS has not noticed.
  g_signal_connect(webrtc_, "notify::ice-connection-state", G_CALLBACK(+[](GstElement* webrtc, GParamSpec*, gpointer data) {
                     auto* s = static_cast<Shared*>(data);
                     GstWebRTCICEConnectionState state{};
                     g_object_get(webrtc, "ice-connection-state", &state, nullptr);
                     if (state != GST_WEBRTC_ICE_CONNECTION_STATE_FAILED) return;
                     onQtThread([session = s->session, live = s->live] {
                       if (session && live->load()) session->reportState(CallPeerState::Failed);
                     });
                   }),
                   shared);
  g_signal_connect(webrtc_, "pad-added", G_CALLBACK(+[](GstElement* webrtc, GstPad* pad, gpointer data) {
                     auto* s = static_cast<Shared*>(data);
                     // webrtcbin also announces the sink pads of the streams being sent. Only
                     // source pads carry media of the peer.
                     if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC) return;
                     GstCaps* caps = gst_pad_get_current_caps(pad);
                     // The pad may not have settled its caps yet; the query then tells what it can
                     // carry, which includes the media type.
                     if (!caps) caps = gst_pad_query_caps(pad, nullptr);
                     const GstStructure* st = gst_caps_get_structure(caps, 0);
                     const QByteArray media = gst_structure_get_string(st, "media");
                     gst_caps_unref(caps);
                     // Everything that is not "audio" is handled as video below.
                     const bool audio = media == "audio";
                     // Every packet of the peer counts, before any decoder can drop it.
                     gst_pad_add_probe(pad, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
                                       +[](GstPad*, GstPadProbeInfo* info, gpointer d) -> GstPadProbeReturn {
                                         auto* counters = static_cast<std::shared_ptr<Counters>*>(d);
                                         // Packets may come singly or in lists. A list counts by
                                         // its length, so one list of five packets adds five.
                                         if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER_LIST) {
                                           (*counters)->packets += gst_buffer_list_length(GST_PAD_PROBE_INFO_BUFFER_LIST(info));
                                         } else {
                                           ++(*counters)->packets;
                                         }
                                         return GST_PAD_PROBE_OK;
                                       },
                                       new std::shared_ptr<Counters>(s->counters),
                                       [](gpointer d) { delete static_cast<std::shared_ptr<Counters>*>(d); });
                     // The peer's voice plays on the output; a branch beside it counts and measures it.
                     const QByteArray desc = audio ? "queue ! rtpopusdepay ! opusdec ! audioconvert ! audioresample ! tee name=voice "
                                                     "voice. ! queue ! " + s->audioOutput + " name=speaker "
                                                     "voice. ! queue ! audioconvert ! audio/x-raw,format=S16LE,channels=1 ! "
                                                     "appsink name=sink sync=false"
                                                   : QByteArray("queue ! rtpvp8depay ! vp8dec ! videoconvert ! video/x-raw,format=RGBx ! "
                                                                "appsink name=sink sync=false max-buffers=1 drop=true");
                     GError* error = nullptr;
                     // TRUE gives the bin a ghost pad for its open input. That is the pad named
                     // "sink" linked below, not the appsink, which has the same name inside the
                     // bin.
                     GstElement* bin = gst_parse_bin_from_description(desc.constData(), TRUE, &error);
                     if (error) {
                       g_error_free(error);
                       return;
                     }
                     // Added to a playing pipeline, the output must not wait for a preroll of its own:
                     // it would hold the tee, and the counting branch with it.
                     if (GstElement* speaker = gst_bin_get_by_name(GST_BIN(bin), "speaker")) {
                       // Not every output element has this property, so it is looked up before it
                       // is set.
                       if (g_object_class_find_property(G_OBJECT_GET_CLASS(speaker), "async")) g_object_set(speaker, "async", FALSE, nullptr);
                       gst_object_unref(speaker);
                     }
                     GstElement* sink = gst_bin_get_by_name(GST_BIN(bin), "sink");
                     if (audio) {
                       GstAppSinkCallbacks callbacks{};
                       callbacks.new_sample = onAudioSample;
                       gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, new std::shared_ptr<Counters>(s->counters),
                                                  [](gpointer d) { delete static_cast<std::shared_ptr<Counters>*>(d); });
                     } else {
                       QPointer<GstCallMediaSession> session = s->session;
                       // Passing the counters makes the peer's frames count. The sinks for the own
                       // picture get none.
                       attachFrameSink(sink, frameSink(session.data(), s->live, [session](const QImage& f) {
                                                         if (session) Q_EMIT session->remoteFrame(f);
                                                       },
                                                       s->counters));
                     }
                     gst_object_unref(sink);
                     // The pipeline is reached through webrtcbin because this runs off the Qt
                     // thread, where the session's pipeline_ must not be read. The call returns a
                     // reference, released below.
                     GstElement* pipeline = GST_ELEMENT(gst_element_get_parent(webrtc));
                     // The order matters: the bin is added, brought to the pipeline's state and
                     // linked last. Linked earlier, it would receive packets while its elements
                     // are not yet ready and refuse them.
                     gst_bin_add(GST_BIN(pipeline), bin);
                     gst_element_sync_state_with_parent(bin);
                     GstPad* sinkPad = gst_element_get_static_pad(bin, "sink");
                     gst_pad_link(pad, sinkPad);
                     gst_object_unref(sinkPad);
                     gst_object_unref(pipeline);
                     // Audio and video each bring a pad, perhaps at the same time. The exchange
                     // lets just the first one announce the stream.
                     if (!s->streamReported.exchange(true)) {
                       onQtThread([session = s->session, live = s->live] {
                         if (session && live->load()) Q_EMIT session->remoteStream();
                       });
                     }
                   }),
                   shared);

  if (video_) {
    GstElement* local = gst_bin_get_by_name(GST_BIN(pipeline), "local");
    // Emits the same signal as the preview, so the own picture continues from the call pipeline
    // without the receiver noticing.
    attachFrameSink(local, frameSink(this, live_, [this](const QImage& f) { Q_EMIT localFrame(f); }));
    gst_object_unref(local);
  }
  GstBus* bus = gst_element_get_bus(pipeline);
  // The handler runs in the thread that posts the message. Nobody reads this bus, so each message
  // is dropped here, where it would otherwise pile up; an error is first reported as a failed
  // call.
  gst_bus_set_sync_handler(
      bus,
      +[](GstBus*, GstMessage* message, gpointer data) -> GstBusSyncReply {
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
          auto* s = static_cast<Shared*>(data);
          onQtThread([session = s->session, live = s->live] {
            if (session && live->load()) session->reportState(CallPeerState::Failed);
          });
        }
        return GST_BUS_DROP;
      },
      shared, nullptr);
  gst_object_unref(bus);
  // The switches may have been set before these elements existed. They are applied before the
  // pipeline plays, so no sound or picture is sent from a muted call.
  setAudioEnabled(audioEnabled_);
  setVideoEnabled(videoEnabled_);
  // Only an immediate failure is caught here. The start may still be going on, and errors that
  // come later arrive through the bus handler.
  if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    closePeer();
    throw std::runtime_error("the call pipeline did not start");
  }
}

void GstCallMediaSession::closePeer() {
  if (!pipeline_) return;
  // Comes first, so that events already queued or raised by the shutdown below are ignored on the
  // Qt thread.
  if (live_) live_->store(false);
  // Cleared up front: a second call returns at once, and the setters and describe() see that there
  // is no peer.
  GstElement* pipeline = std::exchange(pipeline_, nullptr);
  GstElement* webrtc = std::exchange(webrtc_, nullptr);
  GstBus* bus = gst_element_get_bus(pipeline);
  // The handler uses `shared`, which is deleted with webrtcbin, so it is removed before the
  // references are dropped.
  gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
  gst_object_unref(bus);
  // Going to NULL ends the streaming threads and closes the devices, which must happen before the
  // last reference is released.
  gst_element_set_state(pipeline, GST_STATE_NULL);
  // gst_bin_get_by_name gave a reference of its own, separate from the one the pipeline holds.
  gst_object_unref(webrtc);
  gst_object_unref(pipeline);
}

namespace {

void onPromiseReplied(GstPromise* promise, gpointer data) {
  auto* ctx = static_cast<PromiseContext*>(data);
  // The promise has already changed state, so this does not block. An interrupted or expired
  // promise gives false, and the coroutine resumes with a failure instead of waiting on.
  bool ok = gst_promise_wait(promise) == GST_PROMISE_RESULT_REPLIED;
  QString value;
  // The reply belongs to the promise, so it is read before the promise is released below.
  if (ok && ctx->read) value = ctx->read(promise, ctx->webrtc, &ok);
  const QPointer<QObject> target = ctx->promise;
  onQtThread([target, value, ok] {
    // The slot is called by name, so "settle" must stay invokable with exactly these argument
    // types; a mismatch shows only at run time.
    if (auto* p = qobject_cast<QObject*>(target.data())) QMetaObject::invokeMethod(p, "settle", Q_ARG(QString, value), Q_ARG(bool, ok));
  });
  // Dropping the last reference runs freeContext, so `ctx` must not be used after this line.
  gst_promise_unref(promise);
}

void freeContext(gpointer data) {
  auto* ctx = static_cast<PromiseContext*>(data);
  // Gives back the reference to webrtcbin taken when the context was made.
  gst_object_unref(ctx->webrtc);
  delete ctx;
}

}  // namespace

QCoro::Task<QString> GstCallMediaSession::describe(bool offer) {
  if (!webrtc_) throw std::runtime_error("no peer");
  // A child of the session, which is how the destructor finds the promises still waiting.
  auto* promise = new Promise(this);
  promise->setObjectName(QStringLiteral("promise"));
  // The context's own reference keeps webrtcbin alive until the reply has been read, even if
  // closePeer runs in the meantime.
  auto* ctx = new PromiseContext{promise, GST_ELEMENT(gst_object_ref(webrtc_)), offer,
                                 [offer](GstPromise* p, GstElement* webrtc, bool* ok) -> QString {
                                   const GstStructure* reply = gst_promise_get_reply(p);
                                   GstWebRTCSessionDescription* desc = nullptr;
                                   if (!reply || !gst_structure_get(reply, offer ? "offer" : "answer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &desc, nullptr) || !desc) {
                                     *ok = false;
                                     return {};
                                   }
                                   // Done before the description is set and turned into text, so
                                   // webrtcbin and the peer get the same wording.
                                   lowerCaseOpus(desc->sdp);
                                   // The last argument is a null promise: the outcome of this step
                                   // is not waited for.
                                   g_signal_emit_by_name(webrtc, "set-local-description", desc, nullptr);
                                   gchar* text = gst_sdp_message_as_text(desc->sdp);
                                   const QString sdp = QString::fromUtf8(text);
                                   g_free(text);
                                   gst_webrtc_session_description_free(desc);
                                   return sdp;
                                 }};
  GstPromise* gp = gst_promise_new_with_change_func(onPromiseReplied, ctx, freeContext);
  g_signal_emit_by_name(webrtc_, offer ? "create-offer" : "create-answer", nullptr, gp);
  QPointer self(this);
  co_await *promise;
  // The results are copied out before the promise is given up for deletion.
  const bool ok = promise->ok_;
  const QString value = promise->value_;
  promise->deleteLater();
  // `self` is tested first, because gone_ may be read only while the session exists. gone_ covers
  // the case of being resumed from within the destructor.
  if (!self || gone_ || !ok) throw std::runtime_error("webrtcbin gave no description");
  co_return value;
}

QCoro::Task<QString> GstCallMediaSession::createOffer() { return describe(true); }
QCoro::Task<QString> GstCallMediaSession::createAnswer() { return describe(false); }

// `type` and `sdp` are references and are read only before the co_await, so the caller's strings
// need not outlive the suspension.
QCoro::Task<void> GstCallMediaSession::setRemoteDescription(const QString& type, const QString& sdp) {
  if (!webrtc_) throw std::runtime_error("no peer");
  GstSDPMessage* message = nullptr;
  gst_sdp_message_new_from_text(sdp.toUtf8().constData(), &message);
  // The parser can accept text that describes no media at all, and such a description is refused
  // here too.
  if (!message || gst_sdp_message_medias_len(message) == 0) {
    if (message) gst_sdp_message_free(message);
    throw std::runtime_error("the remote SDP is not readable");
  }
  // Any type other than "answer" is taken as an offer.
  const GstWebRTCSDPType sdpType = type == QLatin1String("answer") ? GST_WEBRTC_SDP_TYPE_ANSWER : GST_WEBRTC_SDP_TYPE_OFFER;
  // The description takes over `message`, which is then freed along with it.
  GstWebRTCSessionDescription* desc = gst_webrtc_session_description_new(sdpType, message);
  auto* promise = new Promise(this);
  auto* ctx = new PromiseContext{promise, GST_ELEMENT(gst_object_ref(webrtc_)), false, [](GstPromise* p, GstElement*, bool* ok) -> QString {
                                   const std::optional<QString> error = promiseError(p);
                                   *ok = !error;
                                   // On a refusal the value carries the error text, which ends up
                                   // in the exception below.
                                   return error.value_or(QString());
                                 }};
  GstPromise* gp = gst_promise_new_with_change_func(onPromiseReplied, ctx, freeContext);
  g_signal_emit_by_name(webrtc_, "set-remote-description", desc, gp);
  gst_webrtc_session_description_free(desc);
  QPointer self(this);
  co_await *promise;
  const bool ok = promise->ok_;
  const QString error = promise->value_;
  promise->deleteLater();
  // Tested before `ok`, because a promise settled by the destructor is also not ok but has no
  // error text to show.
  if (!self || gone_) throw std::runtime_error("the session is gone");
  if (!ok) throw std::runtime_error(("the remote description was refused: " + error).toStdString());
}

QCoro::Task<void> GstCallMediaSession::addIceCandidate(const QString& candidate, std::optional<QString>, std::optional<int> sdpMLineIndex) {
  if (!webrtc_) throw std::runtime_error("no peer");
  // One bundled transport: a candidate without a line index belongs to the first line.
  g_signal_emit_by_name(webrtc_, "add-ice-candidate", guint(qMax(0, sdpMLineIndex.value_or(0))), candidate.toUtf8().constData());
  co_return;
}

QCoro::Task<QString> GstCallMediaSession::selectedCandidateType() {
  if (!webrtc_) co_return QString();
  auto* promise = new Promise(this);
  auto* ctx = new PromiseContext{promise, GST_ELEMENT(gst_object_ref(webrtc_)), false, [](GstPromise* p, GstElement*, bool* ok) -> QString {
                                   const GstStructure* stats = gst_promise_get_reply(p);
                                   if (!stats) {
                                     *ok = false;
                                     return {};
                                   }
                                   // The fields of the report come in no order to rely on, so
                                   // candidates and pairs are collected first and matched after
                                   // the loop. A candidate "x" of type "relay" and a pair whose
                                   // local id is "x" give "relay".
                                   QHash<QString, QString> typeById;
                                   QStringList pairLocals;
                                   const int n = gst_structure_n_fields(stats);
                                   for (int i = 0; i < n; ++i) {
                                     const GValue* v = gst_structure_get_value(stats, gst_structure_nth_field_name(stats, i));
                                     if (!GST_VALUE_HOLDS_STRUCTURE(v)) continue;
                                     const GstStructure* s = gst_value_get_structure(v);
                                     GstWebRTCStatsType type{};
                                     if (!gst_structure_get(s, "type", GST_TYPE_WEBRTC_STATS_TYPE, &type, nullptr)) continue;
                                     // 1.22 files the local candidate of a pair under the remote type, so
                                     // both kinds are looked up by id.
                                     if (type == GST_WEBRTC_STATS_LOCAL_CANDIDATE || type == GST_WEBRTC_STATS_REMOTE_CANDIDATE) {
                                       const char* id = gst_structure_get_string(s, "id");
                                       const char* ct = gst_structure_get_string(s, "candidate-type");
                                       if (id && ct) typeById.insert(QString::fromUtf8(id), QString::fromUtf8(ct));
                                     } else if (type == GST_WEBRTC_STATS_CANDIDATE_PAIR) {
                                       if (const char* local = gst_structure_get_string(s, "local-candidate-id")) pairLocals << QString::fromUtf8(local);
                                     }
                                   }
                                   for (const QString& id : pairLocals) {
                                     // The first pair whose local candidate is known decides.
                                     // Without one the result is empty.
                                     if (typeById.contains(id)) return typeById.value(id);
                                   }
                                   return {};
                                 }};
  GstPromise* gp = gst_promise_new_with_change_func(onPromiseReplied, ctx, freeContext);
  g_signal_emit_by_name(webrtc_, "get-stats", nullptr, gp);
  QPointer self(this);
  co_await *promise;
  // A failed request also leaves an empty string, so the caller sees "unknown" and no exception.
  // Nothing of the session is used after the wait, so no check for it is needed.
  const QString value = promise->value_;
  promise->deleteLater();
  co_return value;
}

}  // namespace brivel

#include "gst_call_media_session.moc"
