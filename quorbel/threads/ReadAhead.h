#pragma once

#include <cstddef>
#include <functional>

#include "DesignBuilder.h"
#include "DesignSink.h"
#include "ReadResult.h"

namespace quorbel {

/// Runs `read` on a thread of its own and hands what it reads to `builder` on the caller's
/// thread, in batches of about `batch_bytes` in file order, so that parsing the text and building
/// the design overlap. Gives what `read` gives. An exception from the builder or from `read`
/// comes out on the caller's thread once the reading thread has stopped. Where no thread can be
/// started, reads on the caller's thread.
ReadError ReadAhead(const std::function<ReadError(DesignSink&)>& read, DesignBuilder& builder,
                    size_t batch_bytes = 64 * 1024);

}  // namespace quorbel
