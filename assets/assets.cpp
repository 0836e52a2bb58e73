// Holder of the compiled-in resources (fonts).
