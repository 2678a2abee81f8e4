// The full-screen redraw of the render-target passes (shader slot 3): the vertex half
// passes the quad's texture coordinate and colour on.
#version 110

void main()
{
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_FrontColor = gl_Color;
    gl_Position = ftransform();
}
