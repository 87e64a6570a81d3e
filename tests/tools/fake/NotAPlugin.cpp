// A shared object that loads but offers no VST entry point.
extern "C" __attribute__((visibility("default"))) int tarvikTestNothingHere() { return 0; }
