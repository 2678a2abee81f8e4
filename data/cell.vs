// Toon shading with three light steps (shader slot 0): the vertex half passes the
// eye-space normal, the direction of light 0 and the texture coordinate on.
#version 110
varying vec3 normal;
varying vec3 lightDir;

void main()
{
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_FrontColor = gl_Color;
    lightDir = normalize(vec3(gl_LightSource[0].position));
    normal = normalize(gl_NormalMatrix * gl_Normal);
    gl_Position = ftransform();
}
