// VANDREL_API marks what libvandrel shows to its users. The library is built
// with hidden visibility, so a class or free function of the public headers
// that lacks the mark cannot be linked from outside, and an exception class
// without it could not be caught by type across the library boundary. Inline
// functions and templates need no mark: each user compiles its own copy.
#pragma once

#define VANDREL_API __attribute__((visibility("default")))
