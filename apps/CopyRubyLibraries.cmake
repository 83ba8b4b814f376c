# Copies the Ruby files (*.rb) of the folder SOURCE into the folder TARGET, keeping sub-folders.
# Unchanged files are left as they are.
file(COPY "${SOURCE}/" DESTINATION "${TARGET}" FILES_MATCHING PATTERN "*.rb")
