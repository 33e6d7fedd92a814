// The resource files of this library are linked in through Qt's object-library
// initializer; this translation unit only gives the library a body.
namespace lectora {
int dataResourcesAnchor = 0;
}
