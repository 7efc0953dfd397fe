# XMI element trees built by the UML importer's builder from any bytes, then
# indexed, listed and walked.
qz_add_fuzz(xmi_tree LIBS qz_umlimport)
