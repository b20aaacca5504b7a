/*
 * Counts the image requests and notes the window-children requests that clients send to an X
 * server, using RECORD over two connections. The control connection creates, syncs and ends the
 * recording context; the data connection carries the recorded requests back, since an enabled
 * context keeps it busy. A callback tallies them into one Recorded, which both query methods read
 * after a sync and a drain.
 */
#include "tests/support/x_record.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/record.h>
#include <X11/extensions/shmproto.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>

namespace e2e {

Display* OpenDisplayOf(const XServer& server) {
  Display* display = XOpenDisplay(server.Display().c_str());
  if (!display) throw std::runtime_error("cannot open X display " + server.Display());
  return display;
}

namespace {

// PutImage, MIT-SHM's PutImage and QueryTree all name their window or
// drawable in the 32 bits after the request's 4-byte header.
constexpr int kTargetOffset = 4;

}  // namespace

struct RequestRecorder::Recorded {
  int shmMajorOpcode = -1;
  std::map<unsigned long, int> images;
  std::set<unsigned long> queriedTrees;
};

RequestRecorder::RequestRecorder(const XServer& server)
    : control_(OpenDisplayOf(server)), data_(OpenDisplayOf(server)), recorded_(std::make_unique<Recorded>()) {
  int major = 0;
  int minor = 0;
  // A constructor that throws never reaches its destructor, so both connections are closed by hand
  // here and on the later failure; recorded_ frees itself.
  if (!XRecordQueryVersion(control_, &major, &minor)) {
    XCloseDisplay(data_);
    XCloseDisplay(control_);
    throw std::runtime_error("the X server has no RECORD extension");
  }
  int firstEvent = 0;
  int firstError = 0;
  XQueryExtension(control_, "MIT-SHM", &recorded_->shmMajorOpcode, &firstEvent, &firstError);

  XRecordRange* images = XRecordAllocRange();
  images->core_requests.first = X_PutImage;
  images->core_requests.last = X_PutImage;
  XRecordRange* trees = XRecordAllocRange();
  trees->core_requests.first = X_QueryTree;
  trees->core_requests.last = X_QueryTree;
  XRecordRange* sharedImages = XRecordAllocRange();
  // The shared-memory range stands last in the array, so a count of 2 leaves it out when the
  // server has no MIT-SHM, while the loop below still frees it.
  int rangeCount = 2;
  if (recorded_->shmMajorOpcode > 0) {
    sharedImages->ext_requests.ext_major.first = static_cast<unsigned char>(recorded_->shmMajorOpcode);
    sharedImages->ext_requests.ext_major.last = static_cast<unsigned char>(recorded_->shmMajorOpcode);
    sharedImages->ext_requests.ext_minor.first = X_ShmPutImage;
    sharedImages->ext_requests.ext_minor.last = X_ShmPutImage;
    rangeCount = 3;
  }
  XRecordRange* ranges[] = {images, trees, sharedImages};
  XRecordClientSpec everyClient = XRecordAllClients;
  context_ = XRecordCreateContext(control_, 0, &everyClient, 1, ranges, rangeCount);
  for (XRecordRange* range : ranges) XFree(range);
  // The server must know the context before the other connection names it, and requests on
  // separate connections have no order between them.
  XSync(control_, False);
  const auto record = [](XPointer closure, XRecordInterceptData* data) {
    auto& recorded = *reinterpret_cast<Recorded*>(closure);
    // Lengths come in 4-byte units: 2 units make the 8 bytes that hold header and target, while 1
    // unit is too short to read.
    if (data->category == XRecordFromClient && data->data_len * 4 >= kTargetOffset + 4) {
      const unsigned char* request = data->data;
      std::uint32_t target = 0;
      std::memcpy(&target, request + kTargetOffset, sizeof target);
      if (request[0] == X_QueryTree) {
        recorded.queriedTrees.insert(target);
      } else if (request[0] == X_PutImage ||
                 (request[0] == recorded.shmMajorOpcode && request[1] == X_ShmPutImage)) {
        recorded.images[target] += 1;
      }
    }
    XRecordFreeData(data);
  };
  if (!context_ || !XRecordEnableContextAsync(data_, context_, record, reinterpret_cast<XPointer>(recorded_.get()))) {
    XCloseDisplay(data_);
    XCloseDisplay(control_);
    throw std::runtime_error("cannot record the X server's requests");
  }
  // Without the flush the enable request could wait in the client's buffer, and requests sent
  // meanwhile would go unrecorded.
  XFlush(data_);
}

RequestRecorder::~RequestRecorder() {
  XRecordDisableContext(control_, context_);
  XRecordFreeContext(control_, context_);
  XSync(control_, False);
  XCloseDisplay(data_);
  XCloseDisplay(control_);
}

int RequestRecorder::TakeImagesOn(unsigned long window) {
  // A round trip on the control connection makes the server pass on all it
  // recorded before it.
  XSync(control_, False);
  XRecordProcessReplies(data_);
  // Indexing adds a zero entry for a window not seen yet, so it counts as 0.
  const int count = recorded_->images[window];
  recorded_->images[window] = 0;
  return count;
}

bool RequestRecorder::SawQueryTreeOn(unsigned long window) {
  XSync(control_, False);
  XRecordProcessReplies(data_);
  return recorded_->queriedTrees.count(window) > 0;
}

}  // namespace e2e
