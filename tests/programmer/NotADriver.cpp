// A shared library that is no driver: it exports something, but not the ordinal lookup.
extern "C" int NotADriverAtAll() {
    return 0;
}
