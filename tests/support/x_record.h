// The test's own connections to the program's X server, and what the server
// receives from every client through its RECORD extension: the image requests
// that end the program's frames, wherever they land, and the requests for a
// window's children.
#pragma once

#include <memory>

#include "tests/support/harness.h"

struct _XDisplay;

namespace e2e {

// A connection of the test's own to the server; throws when there is none.
_XDisplay* OpenDisplayOf(const XServer& server);

// Requests as the X server receives them from any client. Every frame ends
// in one image request to the window drawn into (PutImage, or MIT-SHM's
// ShmPutImage, as the GL library's swap or flush sends it), and RECORD sees
// each request as the server takes it, whether or not any of the window can
// be seen. X DAMAGE reports only what lands in the visible part of a window,
// so it would miss a frame drawn into one that is unmapped or covered.
class RequestRecorder {
 public:
  explicit RequestRecorder(const XServer& server);
  ~RequestRecorder();
  RequestRecorder(const RequestRecorder&) = delete;
  RequestRecorder& operator=(const RequestRecorder&) = delete;

  // Image requests on the window received since the last call (or since the
  // recorder started): one per frame drawn into it.
  int TakeImagesOn(unsigned long window);
  // Whether any client has asked for the window's children since the
  // recorder started.
  bool SawQueryTreeOn(unsigned long window);

 private:
  struct Recorded;

  _XDisplay* control_ = nullptr;
  _XDisplay* data_ = nullptr;
  unsigned long context_ = 0;
  std::unique_ptr<Recorded> recorded_;
};

}  // namespace e2e
