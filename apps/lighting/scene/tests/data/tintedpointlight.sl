// VIREO lightcolor manipulate=light-colour
// VIREO intensity range=0:10:0.1:10,format=%.2f
light
tintedpointlight(
	float intensity = 1;
	color lightcolor = 1;
	point from = point "shader" (0,0,0);)
{
	illuminate(from)
		Cl = intensity * lightcolor / (L . L);
}
