# Doxygen's input filter (docs/Doxyfile): the inline namespace that versions
# the ABI, named v<digit>..., is no part of the names users write, so its
# opening and closing lines read as blank ones (line numbers stay). Both or
# neither must match; .ci/check-docs fails otherwise.
s/^[[:space:]]*inline[[:space:]]+namespace[[:space:]]+v[0-9][A-Za-z0-9_]*[[:space:]]*\{[[:space:]]*$//
s/^[[:space:]]*\}[[:space:]]*\/\/[[:space:]]*namespace[[:space:]]+v[0-9][A-Za-z0-9_]*[[:space:]]*$//
