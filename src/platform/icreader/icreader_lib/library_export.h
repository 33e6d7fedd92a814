#pragma once

// Each reader library exports its calls under its own version node (the library's name),
// so that two libraries with the same call names can be linked into one program and each
// call reaches the library it was meant for. IC_LIBRARY_VERSION comes from the build.
#define IC_EXPORT_AS(impl, name) __asm__(".symver " #impl ", " #name "@" IC_LIBRARY_VERSION)
