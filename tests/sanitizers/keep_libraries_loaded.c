/* Linked into the sanitizer build's programs only. The GL libraries unload
 * Mesa's driver while the process exits, before the leak check runs; the
 * check then cannot tell whose the driver's allocations were and so cannot
 * match them to the suppressions. Keeping every library loaded to the end
 * leaves each leak with the name of the library it came from. */
int dlclose(void *handle) {
  (void)handle;
  return 0;
}
