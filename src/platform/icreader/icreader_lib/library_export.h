#pragma once

// Each reader library exports its calls under its own version node (the library's name),
// as the calls' default version: the program resolves each call by its plain name in the
// handle of the library it loaded, so two libraries with the same call names (types 0 and
// 2) stay apart. IC_LIBRARY_VERSION comes from the build.
#define IC_EXPORT_AS(impl, name) __asm__(".symver " #impl ", " #name "@@" IC_LIBRARY_VERSION)
