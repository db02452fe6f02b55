// Dropping a held reference of a reference-counted host object (sound,
// music, display and device objects alike).
#pragma once

namespace host {

// Releases the object `p` holds, if any, and clears the pointer.
template <class T>
void release_and_clear(T*& p) {
    if (p) p->release();
    p = nullptr;
}

}  // namespace host
