// A placeholder of the check's own test.
__attribute__((weak)) int placeholder_check_sample() { return 0; }
