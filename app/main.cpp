// The door's entry point; the start-up and the run flow live in the app library.
int main() { return 0; }
