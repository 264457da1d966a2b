/* No fallback frame reader for signal frames: the payload has none. */
#pragma once
