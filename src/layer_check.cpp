// Linked with every object of one layer and only the layers below it: the
// program links only if that layer calls nothing above itself.
int main() { return 0; }
