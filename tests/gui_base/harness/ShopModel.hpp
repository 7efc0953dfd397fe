// A small UML model in XMI 1.2 for tests that import one: the model "Shop"
// with the classes "Order" (one attribute, "total") and "Customer".
#pragma once

inline constexpr char kShopModelXmi[] =
    "<?xml version='1.0'?><XMI xmi.version='1.2' xmlns:UML='org.omg.xmi.namespace.UML'><XMI.header/><XMI.content>"
    "<UML:Model xmi.id='M' name='Shop'><UML:Namespace.ownedElement>"
    "<UML:Class xmi.id='C1' name='Order'><UML:Classifier.feature><UML:Attribute xmi.id='A1' name='total'/>"
    "</UML:Classifier.feature></UML:Class>"
    "<UML:Class xmi.id='C2' name='Customer'/>"
    "</UML:Namespace.ownedElement></UML:Model></XMI.content></XMI>\n";

// A model whose class names hold a line feed, a tab and DEL (written as
// character references), beside the plain class "Plain".  In list order:
// "Del\x7f", "Line\nFeed", "Plain", "Tab\tbed".
inline constexpr char kControlNamesXmi[] =
    "<?xml version='1.0'?><XMI xmi.version='1.2' xmlns:UML='org.omg.xmi.namespace.UML'><XMI.header/><XMI.content>"
    "<UML:Model xmi.id='M' name='Odd'><UML:Namespace.ownedElement>"
    "<UML:Class xmi.id='C1' name='Line&#10;Feed'/>"
    "<UML:Class xmi.id='C2' name='Tab&#9;bed'/>"
    "<UML:Class xmi.id='C3' name='Del&#127;'/>"
    "<UML:Class xmi.id='C4' name='Plain'/>"
    "</UML:Namespace.ownedElement></UML:Model></XMI.content></XMI>\n";
