// A tiny shared library loaded by the library-loader tests.
extern "C" int ZentovaFixtureAnswer()
{
    return 42;
}
