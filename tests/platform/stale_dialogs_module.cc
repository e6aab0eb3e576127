// A dialogs module of another version: its factory bears another version's name, so the
// program must refuse it rather than call into it.

extern "C" __attribute__((visibility("default"))) void* facetor_open_desktop_dialogs_v0() {
  return nullptr;
}
