// Whether the test program runs under wine rather than on Windows itself:
// for the few cases where wine is known to behave otherwise.
#pragma once

namespace testsupport {

bool runningUnderWine();

}  // namespace testsupport
