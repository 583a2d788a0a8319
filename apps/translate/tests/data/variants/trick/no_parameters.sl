light beam(uniform float kw_vireo_offset=1)
	{

	color C ; 

	/* Surface attributes */

	/* Lighting */
	Cl = C ; 

	/* Mix */
	}


