// The real definition beside it.
int placeholder_check_sample() { return 1; }
